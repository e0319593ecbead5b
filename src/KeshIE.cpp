// Program entry: the command line, the application title, the toolkit, the default error
// handler, the main window and the loop. The program keeps nothing between runs, and each start
// is a run of its own: nothing is handed to a program already running.
#include "browser/webkit/WebKitBrowserFactory.h"
#include "command_line/CommandLine.h"
#include "debug/DebugLines.h"
#include "program/BrowserLayerOptions.h"
#include "program/Capture.h"
#include "resources/Resources.h"
#include "settings/BuildSettings.h"
#include "settings/Settings.h"
#include "ui/Application.h"
#include "ui/BrowserPrompts.h"
#include "ui/DownloadWindow.h"
#include "window/FWeb.h"
#include "window/Func.h"
#include "window/MainWindows.h"

#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const auto command =
      command_line::Parse(std::vector<std::string>(argv, argv + argc), KESHIE_VERSION);
  std::cout << command.out;
  std::cerr << command.error;
  if (!command.start) return command.status;
  const command_line::StartOptions& start = *command.start;

  Glib::set_application_name(ui::kApplicationTitle);
  // The toolkit alone, as a bare engine view starts: the program registers nothing with the
  // desktop session.
  Gtk::Main kit;
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();
  // A driven run has nobody to click a box away: what the program would say in one, the default
  // error handler's errors among it, goes to standard error, and the session goes on.
  // So does a capture, which nobody watches.
  ui::SetDriven(start.automation || start.capture.has_value());

  const Settings settings;
  auto layer_options = BrowserLayerOptions(settings.home_page);
  layer_options.automation = start.automation;
  layer_options.time_zone = start.emulation.time_zone;
  layer_options.languages = start.emulation.languages;
  // From the first request on: the first page and every window a session opens.
  layer_options.network = start.emulation.network;
  if (start.har_dir) layer_options.network_log_folder = *start.har_dir;
  layer_options.cookies = start.cookies;
  if (start.console_log) layer_options.console_log_file = *start.console_log;
  auto prompts = ui::BrowserPrompts(&Func::ShellOpen);
  if (start.capture) {
    // A capture asks nothing, as the hidden browser does: the page's dialogs are answered at
    // once, a server's login goes without one, and nothing is downloaded.
    prompts.page_dialog = {};
    prompts.login = {};
    prompts.download = {};
  }
  browser::WebKitBrowserFactory factory(std::move(layer_options), std::move(prompts));
  auto windows = std::make_unique<MainWindows>(settings, factory, start);
  F_Web = &windows->First();
  if (start.automation) {
    factory.ServeAutomation({.name = "KeshIE",
                             .version = KESHIE_VERSION,
                             .open_window = [&windows] { return windows->OpenForSession(); },
                             .session_changed =
                                 [&windows](bool running) {
                                   windows->SessionChanged(running);
                                   // The session's end ends the run, as the main window's close
                                   // does.
                                   if (!running) Gtk::Main::quit();
                                 }});
  }
  // Capture mode: the pictures end the run, with their status.
  int status = 0;
  std::unique_ptr<Capture> capture;
  if (start.capture) {
    capture = std::make_unique<Capture>(windows->First(), start.address.value_or(""),
                                        *start.capture, [&status](int ended) {
                                          status = ended;
                                          Gtk::Main::quit();
                                        });
  }
  // Said once on the debug channel, for scripts that wait for a started browser.
  auto blank_page = std::make_shared<sigc::connection>();
  *blank_page =
      F_Web->IE->DocumentComplete.connect([blank_page](const browser::DispatchPtr& pDisp) {
        if (F_Web && pDisp == F_Web->IE->Application()) {
          debug_lines::Say(debug_lines::kBlankPageLoaded);
          blank_page->disconnect();
        }
      });
  // Closing the main window ends the program, also while other windows are open.
  ui::RunMainWindow(windows->First());
  // Downloads still running end with the program, and leave no partial files.
  ui::CloseDownloadWindows();
  capture.reset();
  F_Web = nullptr;
  windows.reset();
  return status;
}

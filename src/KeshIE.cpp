// Program entry: the application title, the toolkit, the default error handler, the main
// window and the loop. The program takes no command line and keeps nothing between runs.
#include "BrowserLayerOptions.h"
#include "DebugLines.h"
#include "FWeb.h"
#include "Func.h"
#include "Settings.h"
#include "browser/webkit/WebKitBrowserFactory.h"
#include "resources/Resources.h"
#include "ui/Application.h"
#include "ui/BrowserPrompts.h"
#include "ui/DownloadWindow.h"

#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include <memory>

int main() {
  Glib::set_application_name(ui::kApplicationTitle);
  // The toolkit alone, as a bare engine view starts: the program registers nothing with the
  // desktop session.
  Gtk::Main kit;
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();

  const Settings settings;
  browser::WebKitBrowserFactory factory(BrowserLayerOptions(settings.home_page),
                                        ui::BrowserPrompts(&Func::ShellOpen));
  auto main_window = std::make_unique<TF_Web>(settings, factory);
  F_Web = main_window.get();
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
  ui::RunMainWindow(*main_window);
  // Downloads still running end with the program, and leave no partial files.
  ui::CloseDownloadWindows();
  main_window.reset();
  F_Web = nullptr;
  return 0;
}

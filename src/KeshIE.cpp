// Program entry: the toolkit, the application title, the default error handler, the main
// window and the loop. The program takes no command line and keeps nothing between runs.
#include "FWeb.h"
#include "Resources.h"
#include "Settings.h"
#include "browser/webkit/WebKitBrowserFactory.h"
#include "ui/Application.h"

#include <glib.h>
#include <glibmm/miscutils.h>
#include <gtkmm/application.h>

#include <memory>

int main() {
  Glib::set_application_name(ui::kApplicationTitle);
  auto app = Gtk::Application::create("org.example.KeshIE", Gio::APPLICATION_NON_UNIQUE);
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();

  const Settings settings;
  std::unique_ptr<browser::WebKitBrowserFactory> factory;
  std::unique_ptr<TF_Web> main_window;
  app->signal_activate().connect([&] {
    factory = std::make_unique<browser::WebKitBrowserFactory>(settings.home_page);
    main_window = std::make_unique<TF_Web>(settings, *factory);
    F_Web = main_window.get();
    // Said once on the debug channel, for scripts that wait for a started browser.
    auto blank_page = std::make_shared<sigc::connection>();
    *blank_page =
        F_Web->IE->DocumentComplete.connect([blank_page](const browser::DispatchPtr& pDisp) {
          if (F_Web && pDisp == F_Web->IE->Application()) {
            g_log("KeshIE", G_LOG_LEVEL_DEBUG, "blank page loaded");
            blank_page->disconnect();
          }
        });
    app->add_window(*main_window);
    // Closing the main window ends the program, also while other windows are open.
    main_window->signal_hide().connect([&] { app->quit(); });
    main_window->show();
  });
  const int status = app->run();
  main_window.reset();
  F_Web = nullptr;
  return status;
}

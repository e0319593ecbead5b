// Program entry: the toolkit, the application title, the default error handler, the main
// window, the loop.
#include "Resources.h"
#include "ui/Application.h"

#include <gtkmm/application.h>

int main() {
  auto app = Gtk::Application::create("org.example.KeshIE", Gio::APPLICATION_NON_UNIQUE);
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();
  return app->run();
}

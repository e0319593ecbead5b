// What the whole program shares: its title and its default error handler.
#pragma once

#include <string>

namespace Gtk {
class Window;
}

namespace ui {

// The application title: the program's name for the desktop and the caption of error boxes.
inline constexpr const char* kApplicationTitle = "Kesh测试浏览器";

// Makes every exception that a handler lets out, of a widget or of the browser layer, end in
// one error box (error icon, the error's message, the application title as caption), after
// which the program goes on; in a driven run the message is one line on standard error instead.
// Safe to call more than once.
void InstallDefaultErrorHandler();

// Whether a WebDriver session may drive the run (--automation). A driven run has nobody to
// answer a box, and a modal box runs a loop of its own, which holds the browsers' events, and
// with them the driver's commands, until someone clicks: the program's message boxes go to
// standard error instead (MessageBox), and its save question holds no other window
// (AskSavePath).
void SetDriven(bool driven);
bool Driven();

// The message text of the exception being handled; call inside a catch block.
std::string CurrentExceptionMessage();

// Shows the main window and runs the toolkit's loop until that window closes (a close that no
// handler refuses; hiding it is no close), also while
// other windows of the program are open, or until the process is asked to end (SIGTERM,
// SIGINT, SIGHUP), which returns the same way. The toolkit must be initialised (Gtk::Main).
void RunMainWindow(Gtk::Window& window);

}  // namespace ui

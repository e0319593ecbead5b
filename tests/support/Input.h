// Input events as the display delivers them, for tests that need GTK's own dispatch (focus,
// key handlers that run before a widget's own) without a real keyboard or mouse.
#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace test {

// A key press delivered to the window; GTK hands it to the focus widget.
void PressKey(Gtk::Window& window, guint keyval, guint state = 0);
// One key press per character.
void TypeText(Gtk::Window& window, const Glib::ustring& text);
// A primary-button press at (x, y) of the widget's own window.
void PressButtonOn(Gtk::Widget& widget, int x, int y);
// Moves the display's pointer to (x, y) of the widget and waits until the server has moved it;
// false when it could not.
bool MovePointerTo(Gtk::Widget& widget, int x, int y);
// Warps the pointer onto the middle of a widget that has a window of its own (a status panel).
void PointAtMiddle(Gtk::Widget& widget);

}  // namespace test

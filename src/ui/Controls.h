// Small helpers for the windows' controls.
#pragma once

#include <gtkmm/widget.h>

namespace ui {

// Gives the control its design name, as widget name (for style sheets) and as accessible id
// (for assistive tools and test automation).
void NameControl(Gtk::Widget& control, const char* name);

}  // namespace ui

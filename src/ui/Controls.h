// Small helpers for the windows' controls.
#pragma once

#include <gtkmm/widget.h>

#include <initializer_list>
#include <utility>

namespace ui {

// Gives the control its design name, as widget name (for style sheets) and as accessible id
// (for assistive tools and test automation).
void NameControl(Gtk::Widget& control, const char* name);

// NameControl for each control and its name.
void NameControls(std::initializer_list<std::pair<Gtk::Widget*, const char*>> controls);

}  // namespace ui

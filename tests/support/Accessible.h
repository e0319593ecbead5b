// What assistive tools are told of a control through ATK: where it is and whether it shows.
#pragma once

#include <gtkmm/widget.h>

#include <ostream>
#include <string>

namespace test {

struct AccessibleView {
  // Its AtkComponent extents, relative to its window; -1 throughout without the interface.
  int x = -1, y = -1, width = -1, height = -1;
  bool showing = false;
  bool visible = false;
  bool operator==(const AccessibleView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AccessibleView& view);

// What a control with correct accessibility tells: the place of `widget` in its toplevel and
// whether it is mapped (shows) and visible.
AccessibleView ExpectedView(Gtk::Widget& widget);

// What the accessible with the id `id` tells, the first one found in `top`'s accessible tree;
// none found: a failed expectation and the default view.
AccessibleView ViewOf(Gtk::Widget& top, const std::string& id);

}  // namespace test

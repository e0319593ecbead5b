/*
 * Each override lets Gtk::Frame measure first, then lowers the natural size to the minimum it
 * reported.
 */
#include "ui/TightFrame.h"

namespace ui {

void TightFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Frame::get_preferred_width_vfunc(minimum, natural);
  natural = minimum;
}

void TightFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Frame::get_preferred_height_vfunc(minimum, natural);
  natural = minimum;
}

// GTK can also ask for one dimension given the other, so these variants need the same cut, or the
// larger natural size would return that way.
void TightFrame::get_preferred_width_for_height_vfunc(int height, int& minimum,
                                                      int& natural) const {
  Gtk::Frame::get_preferred_width_for_height_vfunc(height, minimum, natural);
  natural = minimum;
}

void TightFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Frame::get_preferred_height_for_width_vfunc(width, minimum, natural);
  natural = minimum;
}

}  // namespace ui

// A frame that asks for no more room than it needs: its natural size is its least, so that a
// child held at a size (a view whose own natural size follows its content) gets exactly that
// size wherever the frame is not stretched.
#pragma once

#include <gtkmm/frame.h>

namespace ui {

class TightFrame : public Gtk::Frame {
 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

}  // namespace ui

#include "ui/StatusBar.h"

#include "ui/Controls.h"

namespace ui {

StatusBar::StatusBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {}

void StatusBar::AddPanel(const char* name, int width, const std::string& text) {
  // The panel that was last until now keeps its width from here on.
  if (!panels_.empty()) panels_.back().frame->set_hexpand(false);
  PanelWidgets panel{std::make_unique<Gtk::Frame>(), std::make_unique<Gtk::Label>(text)};
  NameControl(*panel.label, name);
  panel.frame->set_shadow_type(Gtk::SHADOW_IN);
  // A long text is cut at the panel's end instead of widening the panel (and the window).
  panel.label->set_ellipsize(Pango::ELLIPSIZE_END);
  panel.label->set_max_width_chars(1);
  panel.label->set_xalign(0.0f);
  panel.label->set_use_markup(false);
  panel.label->set_single_line_mode(true);
  panel.label->set_margin_start(2);
  panel.frame->set_size_request(width, -1);
  // Only the last panel stretches (a box gives its extra width to children that expand).
  panel.frame->set_hexpand(true);
  panel.frame->add(*panel.label);
  pack_start(*panel.frame, Gtk::PACK_SHRINK);
  panels_.push_back(std::move(panel));
}

}  // namespace ui

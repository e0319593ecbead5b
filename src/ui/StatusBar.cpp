#include "ui/StatusBar.h"

#include "ui/Controls.h"

#include <gtkmm/window.h>

namespace ui {

StatusBar::StatusBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  set_size_request(-1, kHeight);
}

void StatusBar::AddPanel(const char* name, int width, const std::string& text) {
  // The panel that was last until now keeps its width from here on.
  if (!panels_.empty()) {
    Gtk::Frame& former = *panels_.back().frame;
    former.set_hexpand(false);
    child_property_expand(former) = false;
    child_property_fill(former) = true;
  }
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
  panel.label->set_margin_end(2);
  panel.frame->set_size_request(width, -1);
  // Only the last panel stretches, up to the bar's right end.
  panel.frame->set_hexpand(true);
  panel.frame->add(*panel.label);
  pack_start(*panel.frame, Gtk::PACK_EXPAND_WIDGET);
  panels_.push_back(std::move(panel));
}

bool StatusBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::Box::on_draw(cr);
  // The size grip in the bottom right corner, while the window can be resized by it.
  const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
  const auto state = get_window() ? get_window()->get_state() : Gdk::WindowState();
  if (!window || !window->get_resizable() ||
      (state & (Gdk::WINDOW_STATE_MAXIMIZED | Gdk::WINDOW_STATE_FULLSCREEN))) {
    return true;
  }
  const double right = get_allocated_width() - 2;
  const double bottom = get_allocated_height() - 2;
  cr->set_line_width(1);
  for (int i = 0; i < 3; ++i) {
    const double reach = 4 * (i + 1);
    cr->set_source_rgba(1, 1, 1, 0.9);
    cr->move_to(right - reach + 1, bottom + 0.5);
    cr->line_to(right + 0.5, bottom - reach + 1);
    cr->stroke();
    cr->set_source_rgba(0, 0, 0, 0.35);
    cr->move_to(right - reach, bottom + 0.5);
    cr->line_to(right + 0.5, bottom - reach);
    cr->stroke();
  }
  return true;
}

}  // namespace ui

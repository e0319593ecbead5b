#include "ui/StatusBar.h"

#include "ui/Controls.h"

#include <atkmm/object.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>

namespace ui {

StatusPanel::StatusPanel(const Glib::ustring& text)
    : text_(text), layout_(create_pango_layout(text)) {
  layout_->set_ellipsize(Pango::ELLIPSIZE_END);
  layout_->set_single_paragraph_mode(true);
  MeasureLine();
  // A screen reader reads the panel as the label it looks like.
  get_accessible()->set_role(Atk::ROLE_LABEL);
  get_accessible()->set_name(text_);
  // The tip is given when GTK asks for it, not set as the widget's tooltip text: GTK asks the X
  // server where the pointer is at every new tooltip text, and the tips change several times in
  // every page load. A handler of TipAsked may set the tip anew before it is shown.
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  signal_query_tooltip().connect([this](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    asked_ = true;
    TipAsked.emit();
    asked_ = false;
    if (tip_.empty()) return false;
    // Never markup: the tip holds the page's texts.
    tooltip->set_text(tip_);
    return true;
  });
}

void StatusPanel::set_text(const Glib::ustring& text) {
  // Byte for byte: ustring's == collates, which costs more than the rest of a change of text.
  if (text.raw() == text_.raw()) return;
  text_ = text;
  layout_->set_text(text_);
  get_accessible()->set_name(text_);
  queue_draw();
  TextChanged.emit();
}

bool StatusPanel::TextFits() const {
  // The layout is as wide as the panel from its first allocation on; before it, nothing fits.
  return get_allocated_width() > 1 && !layout_->is_ellipsized();
}

void StatusPanel::SetTip(const Glib::ustring& tip) {
  // Byte for byte, as the text.
  if (tip.raw() == tip_.raw()) return;
  tip_ = tip;
  set_has_tooltip(!tip_.empty());
  get_accessible()->set_description(tip_);
  // A tip shown under the pointer follows at once; GTK is asked again only then.
  if (pointer_inside_ && !asked_ && !tip_.empty()) trigger_tooltip_query();
}

bool StatusPanel::on_enter_notify_event(GdkEventCrossing* event) {
  pointer_inside_ = true;
  return Gtk::DrawingArea::on_enter_notify_event(event);
}

bool StatusPanel::on_leave_notify_event(GdkEventCrossing* event) {
  pointer_inside_ = false;
  return Gtk::DrawingArea::on_leave_notify_event(event);
}

void StatusPanel::MeasureLine() {
  // One line of the panel's font, whatever the text: Latin letters with ascenders and
  // descenders and a Chinese character.
  int width = 0;
  create_pango_layout("Ag框")->get_pixel_size(width, line_height_);
}

void StatusPanel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = line_height_;
}

void StatusPanel::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  layout_->context_changed();
  MeasureLine();
  queue_resize();
}

void StatusPanel::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  layout_->set_width(allocation.get_width() * Pango::SCALE);
}

bool StatusPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  int width = 0;
  int height = 0;
  layout_->get_pixel_size(width, height);
  get_style_context()->render_layout(cr, 0, (get_allocated_height() - height) / 2, layout_);
  return true;
}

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
  PanelWidgets panel{std::make_unique<Gtk::Frame>(), std::make_unique<StatusPanel>(text)};
  NameControl(*panel.text, name);
  panel.frame->set_shadow_type(Gtk::SHADOW_IN);
  panel.text->set_margin_start(2);
  panel.text->set_margin_end(2);
  panel.frame->set_size_request(width, -1);
  // Only the last panel stretches, up to the bar's right end.
  panel.frame->set_hexpand(true);
  panel.frame->add(*panel.text);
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

#include "ui/WrapBar.h"

#include <algorithm>

namespace ui {

WrapBar::WrapBar() : Glib::ObjectBase("KeshieWrapBar") {
  set_has_window(false);
}

WrapBar::~WrapBar() {
  // Controls still held are let go first: destroying the bar would destroy them too, and they
  // belong to whoever made them.
  while (!children_.empty()) remove(*children_.front());
}

void WrapBar::SetRowHeight(int height) {
  if (height == row_height_) return;
  row_height_ = height;
  queue_resize();
}

Gtk::SizeRequestMode WrapBar::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void WrapBar::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int child_minimum = 0;
    int child_natural = 0;
    child->get_preferred_width(child_minimum, child_natural);
    // A control is never cut: the least width holds the widest one whole.
    minimum = std::max(minimum, child_natural);
    natural += child_natural;
  }
}

void WrapBar::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = Arrange(width, nullptr);
}

// Without a width, the height it takes at its least width: the most it ever needs.
void WrapBar::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int minimum_width = 0;
  int natural_width = 0;
  get_preferred_width_vfunc(minimum_width, natural_width);
  minimum = natural = Arrange(minimum_width, nullptr);
}

void WrapBar::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

int WrapBar::Arrange(int width, std::vector<Cell>* cells) const {
  int x = 0;
  int top = 0;
  int row_height = row_height_;
  bool row_empty = true;
  std::size_t row_start = cells ? cells->size() : 0;
  const auto end_row = [&] {
    if (cells) {
      for (std::size_t i = row_start; i < cells->size(); ++i) {
        (*cells)[i].place.set_height(row_height);
      }
      row_start = cells->size();
    }
    top += row_height;
  };
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int minimum = 0;
    int natural_width = 0;
    child->get_preferred_width(minimum, natural_width);
    if (!row_empty && x + natural_width > width) {
      end_row();
      x = 0;
      row_height = row_height_;
    }
    int natural_height = 0;
    child->get_preferred_height_for_width(natural_width, minimum, natural_height);
    row_height = std::max(row_height, natural_height);
    if (cells) cells->push_back({child, Gtk::Allocation(x, top, natural_width, 0)});
    x += natural_width;
    row_empty = false;
  }
  if (!row_empty) end_row();
  return top;
}

void WrapBar::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  std::vector<Cell> cells;
  Arrange(allocation.get_width(), &cells);
  // The cell is the control's row slot; its own alignment places it inside (a button of the
  // bar's designed height sits in the middle of its row).
  for (Cell& cell : cells) {
    cell.place.set_x(cell.place.get_x() + allocation.get_x());
    cell.place.set_y(cell.place.get_y() + allocation.get_y());
    cell.child->size_allocate(cell.place);
  }
}

void WrapBar::on_add(Gtk::Widget* child) {
  children_.push_back(child);
  child->set_parent(*this);
}

void WrapBar::on_remove(Gtk::Widget* child) {
  const auto found = std::ranges::find(children_, child);
  if (found == children_.end()) return;
  const bool was_visible = child->get_visible();
  child->unparent();
  children_.erase(found);
  if (was_visible && get_visible()) queue_resize();
}

void WrapBar::forall_vfunc(gboolean, GtkCallback callback, gpointer callback_data) {
  // The callback may take a child out.
  const std::vector<Gtk::Widget*> children = children_;
  for (Gtk::Widget* child : children) callback(child->gobj(), callback_data);
}

GType WrapBar::child_type_vfunc() const {
  return Gtk::Widget::get_base_type();
}

}  // namespace ui

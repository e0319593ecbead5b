// Finding the widgets of a box that the program shows, for the window tests that drive it.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace test {

// Every widget of type T in the tree below `root`, `root` included, in tree order.
template <typename T>
void Collect(Gtk::Widget& root, std::vector<T*>& found) {
  if (auto* match = dynamic_cast<T*>(&root)) found.push_back(match);
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) Collect(*child, found);
  }
}

template <typename T>
std::vector<T*> Find(Gtk::Widget& root) {
  std::vector<T*> found;
  Collect(root, found);
  return found;
}

// The first dialog box on show, or none.
inline Gtk::Dialog* ShownDialog() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* box = dynamic_cast<Gtk::Dialog*>(window);
    if (box && box->get_visible()) return box;
  }
  return nullptr;
}

// The box's button with the label, or none.
inline Gtk::Button* ButtonLabelled(Gtk::Dialog& box, const std::string& label) {
  for (Gtk::Button* button : Find<Gtk::Button>(*box.get_action_area())) {
    if (button->get_label() == label) return button;
  }
  return nullptr;
}

}  // namespace test

/*
 * Builds non-modal dialogs and takes them down without destroying one inside its own signal
 * handler.
 */
#include "ui/PromptBox.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <utility>

namespace ui {

std::unique_ptr<Gtk::Dialog> NewPromptBox(Gtk::Window* owner, const Glib::ustring& title) {
  auto box = std::make_unique<Gtk::Dialog>(title, /*modal=*/false);
  if (owner) box->set_transient_for(*owner);
  box->set_resizable(false);
  Gtk::Box& area = *box->get_content_area();
  area.set_spacing(8);
  area.set_border_width(12);
  return box;
}

void EndPromptBox(std::unique_ptr<Gtk::Dialog>& box) {
  if (!box) return;
  // The move empties the caller's pointer, so a second call does nothing.
  std::shared_ptr<Gtk::Dialog> ending(std::move(box));
  ending->hide();
  // After the return, the idle slot holds the last reference.
  Glib::signal_idle().connect_once([ending] {});
}

}  // namespace ui

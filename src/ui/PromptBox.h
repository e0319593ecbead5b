// The boxes that a page or a server waits on (a page's dialog, a login): transient for the
// window the control is in but not modal, so that only the page waits, and destroyed only
// after the handler that ended them has returned.
#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <memory>

namespace ui {

// A new box with the caption, owned by `owner` (none: a box of its own), of a fixed size, its
// content area set out for rows.
std::unique_ptr<Gtk::Dialog> NewPromptBox(Gtk::Window* owner, const Glib::ustring& title);

// Hides the box and lets it go once the handler running now has returned; nothing when it has
// ended already.
void EndPromptBox(std::unique_ptr<Gtk::Dialog>& box);

}  // namespace ui

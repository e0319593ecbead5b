// The pictures and icons that the windows show, from the program's embedded files.
#pragma once

#include <gdkmm/pixbuf.h>

#include <string_view>

namespace ui {

// The embedded picture `name`, a path below the resource prefix ("pictures/back.png",
// "icons/about-16.png").
Glib::RefPtr<Gdk::Pixbuf> Picture(std::string_view name);

}  // namespace ui

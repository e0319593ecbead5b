/*
 * Loads an embedded picture; create_from_resource throws a Glib::Error when it fails.
 */
#include "ui/Pictures.h"

#include "resources/Resources.h"

namespace ui {

Glib::RefPtr<Gdk::Pixbuf> Picture(std::string_view name) {
  return Gdk::Pixbuf::create_from_resource(keshie::ResourcePath(name));
}

}  // namespace ui

/*
 * Gives a widget its GTK name and sets the same string as its ATK accessible id where it has an
 * accessible object.
 */
#include "ui/Controls.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

namespace ui {

void NameControl(Gtk::Widget& control, const char* name) {
  control.set_name(name);
  if (AtkObject* accessible = gtk_widget_get_accessible(control.gobj())) {
    atk_object_set_accessible_id(accessible, name);
  }
}

void NameControls(std::initializer_list<std::pair<Gtk::Widget*, const char*>> controls) {
  for (auto [control, name] : controls) NameControl(*control, name);
}

}  // namespace ui

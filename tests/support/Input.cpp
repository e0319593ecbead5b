/*
 * Builds GDK press events by hand and gives them straight to GTK's dispatcher, or moves the
 * display's own pointer. The press functions act within the call, need a widget whose GDK window
 * exists already, and send no release. The pointer functions work in root coordinates.
 */
#include "support/Input.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace test {
namespace {

using EventPtr = std::unique_ptr<GdkEvent, decltype(&gdk_event_free)>;

GdkSeat* DefaultSeat() {
  return gdk_display_get_default_seat(gdk_display_get_default());
}

}  // namespace

void PressKey(Gtk::Window& window, guint keyval, guint state) {
  EventPtr event(gdk_event_new(GDK_KEY_PRESS), &gdk_event_free);
  // gdk_event_free drops a reference to the window, so the event needs one of its own.
  event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // The first key listed serves. A keyval that no key of the layout gives keeps hardware code 0
  // and is still delivered.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  gdk_event_set_device(event.get(), gdk_seat_get_keyboard(DefaultSeat()));
  gtk_main_do_event(event.get());
}

void TypeText(Gtk::Window& window, const Glib::ustring& text) {
  // Goes by characters, not bytes, and sets no modifiers: "A" arrives as the keyval of A without
  // Shift in the state.
  for (gunichar character : text) PressKey(window, gdk_unicode_to_keyval(character));
}

void PressButtonOn(Gtk::Widget& widget, int x, int y) {
  EventPtr event(gdk_event_new(GDK_BUTTON_PRESS), &gdk_event_free);
  event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = GDK_BUTTON_PRIMARY;
  event->button.x = x;
  event->button.y = y;
  gdk_event_set_device(event.get(), gdk_seat_get_pointer(DefaultSeat()));
  gtk_main_do_event(event.get());
}

bool MovePointerTo(Gtk::Widget& widget, int x, int y) {
  Gtk::Widget* top = widget.get_toplevel();
  int in_top_x = 0, in_top_y = 0;
  if (!top || !widget.translate_coordinates(*top, x, y, in_top_x, in_top_y)) return false;
  int root_x = 0, root_y = 0;
  top->get_window()->get_origin(root_x, root_y);
  // With the toplevel's origin at (100, 50) and the point at (15, 25) inside it, the pointer goes
  // to (115, 75).
  const std::string command = "xdotool mousemove --sync " + std::to_string(root_x + in_top_x) +
                              " " + std::to_string(root_y + in_top_y);
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, &error);
  if (error) g_error_free(error);
  // The command must both have started and have exited with 0; status means nothing when it never
  // started.
  return ran && g_spawn_check_wait_status(status, nullptr);
}

void PointAtMiddle(Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.get_window()->get_origin(x, y);
  const Gtk::Allocation box = widget.get_allocation();
  // Asks for the move without waiting for it or learning whether it worked, unlike MovePointerTo.
  gdk_device_warp(gdk_seat_get_pointer(DefaultSeat()), gdk_screen_get_default(),
                  x + box.get_width() / 2, y + box.get_height() / 2);
}

}  // namespace test

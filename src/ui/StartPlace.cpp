/*
 * Works out a window's starting rectangle by plain arithmetic, and asks GDK for the display facts
 * such a start depends on.
 */
#include "ui/StartPlace.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>

#include <algorithm>

// Last: its X11 macros must not reach the toolkit's headers.
#include <gdk/gdkx.h>

namespace ui {

Place StartPlace(const Place& designed, const Place& work_area, int chrome_width,
                 int chrome_height) {
  // An empty area, such as WorkAreaAt gives when it finds no monitor, leaves the designed place as
  // it is.
  if (work_area.width <= 0 || work_area.height <= 0) return designed;
  Place place;
  // With 10 of chrome, a designed width of 800 grows to 1290; a work area 1024 wide then cuts it
  // to 1024.
  place.width = std::min(std::max(designed.width, kStartPageWidth + chrome_width), work_area.width);
  place.height =
      std::min(std::max(designed.height, kStartPageHeight + chrome_height), work_area.height);
  // The size is cut before this, so the upper bound cannot fall below the lower one, which
  // std::clamp requires.
  place.x = std::clamp(designed.x, work_area.x, work_area.x + work_area.width - place.width);
  place.y = std::clamp(designed.y, work_area.y, work_area.y + work_area.height - place.height);
  return place;
}

bool WindowManagerMaximises(const Glib::RefPtr<Gdk::Display>& display) {
  // Other back ends (Wayland) always have a compositor that places windows.
  if (!display || !GDK_IS_X11_DISPLAY(display->gobj())) return true;
  return gdk_x11_screen_supports_net_wm_hint(
      gdk_display_get_default_screen(display->gobj()),
      gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
}

Place WorkAreaAt(const Glib::RefPtr<Gdk::Display>& display, int x, int y) {
  auto monitor = display->get_monitor_at_point(x, y);
  if (!monitor) return {};
  Gdk::Rectangle area;
  monitor->get_workarea(area);
  return {area.get_x(), area.get_y(), area.get_width(), area.get_height()};
}

}  // namespace ui

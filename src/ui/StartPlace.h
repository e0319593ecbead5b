// Where a main window starts on a display where nothing maximises it (a virtual display in CI
// has no window manager): room for a page of a usual desktop size where the screen has it,
// never more than the screen's work area.
#pragma once

#include <gdkmm/window.h>

namespace ui {

struct Place {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Place&) const = default;
};

// The page area that such a window gives where the work area is big enough.
inline constexpr int kStartPageWidth = 1280;
inline constexpr int kStartPageHeight = 800;

// The window's place: `designed` (the place it restores to) grown until the page area, the
// window less `chrome_width` × `chrome_height` of bars, is the start page size, then cut to
// `work_area` and moved as little as keeps it inside.
Place StartPlace(const Place& designed, const Place& work_area, int chrome_width,
                 int chrome_height);

// Whether the display's window manager maximises windows: false on an X display with none, or
// with one that does not know the request.
bool WindowManagerMaximises(const Glib::RefPtr<Gdk::Display>& display);

// The work area of the monitor at `x`, `y` (the whole monitor where the desktop says nothing
// of panels).
Place WorkAreaAt(const Glib::RefPtr<Gdk::Display>& display, int x, int y);

}  // namespace ui

// What the files of WebKitBrowser share and nothing outside the class needs.
#pragma once

#include "browser/webkit/WebKitBrowser.h"

#include <gtkmm/window.h>

namespace browser::webkit {

// The layer's script world and its message channel: a world of its own, so that pages can
// neither see the layer's scripts nor speak on its channel.
inline constexpr const char* kChannel = "keshie";
inline constexpr const char* kWorld = "keshie";

// Where a view keeps the link to its browser, for the web context's signals, which name the
// view only.
inline constexpr const char* kWeakBrowserKey = "keshie-view-link";

// The window the view is in, or none.
inline Gtk::Window* WindowOf(WebKitWebView* view) {
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  if (top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top)) return Glib::wrap(GTK_WINDOW(top));
  return nullptr;
}

}  // namespace browser::webkit

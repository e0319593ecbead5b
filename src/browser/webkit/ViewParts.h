// What the parts of a view of the layer share: the layer's script world, the view's window, and
// the link through which the engine's late answers find a part, and the view itself.
#pragma once

#include "browser/webkit/GObjectRef.h"

#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

namespace browser::webkit {

// The layer's script world and its message channel: a world of its own, so that pages can
// neither see the layer's scripts nor speak on its channel.
inline constexpr const char* kChannel = "keshie";
inline constexpr const char* kWorld = "keshie";

// The window the view is in, or none.
inline Gtk::Window* WindowOf(WebKitWebView* view) {
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  if (top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top)) return Glib::wrap(GTK_WINDOW(top));
  return nullptr;
}

// Names a part while it is there, for the answers that come after it may have gone: an
// asynchronous call's, a box's, a download's.
template <typename Part>
class PartLink {
 public:
  explicit PartLink(Part* part) : link_(std::make_shared<Part*>(part)) {}
  ~PartLink() { *link_ = nullptr; }
  PartLink(const PartLink&) = delete;
  PartLink& operator=(const PartLink&) = delete;

  // What the answer keeps: the part, or null once it has gone.
  std::shared_ptr<Part* const> Get() const { return link_; }

 private:
  std::shared_ptr<Part*> link_;
};

// The control's view, taken out of its window when the control goes: after its parts, which let
// go of its signals as they go.
struct OwnedView : GObjectRef<WebKitWebView> {
  explicit OwnedView(GObjectRef<WebKitWebView> view) : GObjectRef(std::move(view)) {}
  ~OwnedView() {
    if (get()) gtk_widget_destroy(GTK_WIDGET(get()));
  }
  OwnedView(const OwnedView&) = delete;
  OwnedView& operator=(const OwnedView&) = delete;
};

}  // namespace browser::webkit

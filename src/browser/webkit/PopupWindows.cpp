#include "browser/webkit/PopupWindows.h"

#include "browser/Guard.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace browser::webkit {
namespace {

// Related to the opener, as the engine wants for `create`, but with a content manager of its
// own: the layer's error script reports to the opener's browser only. A WebDriver session drives
// the windows that its views open. The extension's reports
// of a pop-up's documents go to the pop-up's view, where nobody reads them.
WebKitWebView* NewPopupView(WebKitWebView* opener) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
      webkit_web_view_get_settings(opener), "user-content-manager", manager,
      "is-controlled-by-automation", webkit_web_view_is_controlled_by_automation(opener), nullptr));
  g_object_unref(manager);
  return view;
}

}  // namespace

class PopupWindows::Popup {
 public:
  Popup(PopupWindows& owner, WebKitWebView* opener) : owner_(owner), view_(NewPopupView(opener)) {
    gtk_container_add(GTK_CONTAINER(window_.gobj()), GTK_WIDGET(view_));
    window_.set_default_size(800, 600);
    g_signal_connect(view_, "ready-to-show", G_CALLBACK(&Popup::ViewReadyToShow), this);
    g_signal_connect(view_, "close", G_CALLBACK(&Popup::ViewClose), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(&Popup::ViewTitleChanged), this);
    g_signal_connect(view_, "create", G_CALLBACK(&Popup::ViewCreate), this);
    window_.signal_delete_event().connect([this](GdkEventAny*) {
      owner_.CloseLater(this);
      return true;
    });
  }
  ~Popup() { g_signal_handlers_disconnect_by_data(view_, this); }
  Popup(const Popup&) = delete;
  Popup& operator=(const Popup&) = delete;

  WebKitWebView* View() const { return view_; }

 private:
  static void ViewReadyToShow(WebKitWebView* view, gpointer self) {
    Guarded([&] {
      auto& popup = *static_cast<Popup*>(self);
      GdkRectangle geometry{};
      webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
      if (geometry.width > 0 && geometry.height > 0) {
        popup.window_.set_default_size(geometry.width, geometry.height);
      }
      popup.window_.show_all();
    });
  }
  static void ViewClose(WebKitWebView*, gpointer self) {
    Guarded([&] {
      auto& popup = *static_cast<Popup*>(self);
      popup.owner_.CloseLater(&popup);
    });
  }
  static void ViewTitleChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
    Guarded([&] {
      const char* title = webkit_web_view_get_title(view);
      static_cast<Popup*>(self)->window_.set_title(title ? title : "");
    });
  }
  static GtkWidget* ViewCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer self) {
    GtkWidget* created = nullptr;
    Guarded([&] { created = static_cast<Popup*>(self)->owner_.Open(view); });
    return created;
  }

  PopupWindows& owner_;
  Gtk::Window window_;
  WebKitWebView* view_;  // belongs to window_
};

PopupWindows::PopupWindows() = default;
PopupWindows::~PopupWindows() = default;

GtkWidget* PopupWindows::Open(WebKitWebView* opener) {
  // A page that opens windows in a loop would bury the desktop and starve the engine: beyond
  // this many at once, its window.open gets null.
  if (popups_.size() >= kMostOpen) return nullptr;
  popups_.push_back(std::make_unique<Popup>(*this, opener));
  return GTK_WIDGET(popups_.back()->View());
}

void PopupWindows::CloseLater(const Popup* popup) {
  // First on the next turn: a driver's next command, which may already be waiting, must not
  // find the closed window's page.
  Glib::signal_idle().connect_once(
      [weak = weak_from_this(), popup] {
        Guarded([&] {
          if (auto self = weak.lock()) {
            self->popups_.remove_if([popup](const auto& held) { return held.get() == popup; });
          }
        });
      },
      Glib::PRIORITY_HIGH);
}

}  // namespace browser::webkit

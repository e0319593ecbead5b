// The navigation commands, the address history and the ways into the address box.
#include "window/FWeb.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/entry.h>

#include <memory>

namespace {

enum class KeyCommand { None, Refresh, RefreshPastCache, Inspector, DeviceBar, Cookies };

// F5 and Ctrl+R reload; Ctrl+F5, Ctrl+Shift+R and Shift+Alt+R reload past the cache; F12 and
// Ctrl+Shift+I show and hide the inspector; Ctrl+Shift+M the device bar; Ctrl+Shift+K the
// cookies' window.
KeyCommand CommandOf(const GdkEventKey& event) {
  const guint modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event.keyval);
  constexpr guint kCtrl = GDK_CONTROL_MASK;
  constexpr guint kShift = GDK_SHIFT_MASK;
  constexpr guint kAlt = GDK_MOD1_MASK;
  if ((key == GDK_KEY_F12 && modifiers == 0) ||
      (key == GDK_KEY_i && modifiers == (kCtrl | kShift))) {
    return KeyCommand::Inspector;
  }
  if (key == GDK_KEY_m && modifiers == (kCtrl | kShift)) return KeyCommand::DeviceBar;
  if (key == GDK_KEY_k && modifiers == (kCtrl | kShift)) return KeyCommand::Cookies;
  if ((key == GDK_KEY_F5 && modifiers == kCtrl) ||
      (key == GDK_KEY_r && (modifiers == (kCtrl | kShift) || modifiers == (kShift | kAlt)))) {
    return KeyCommand::RefreshPastCache;
  }
  if ((key == GDK_KEY_F5 && modifiers == 0) || (key == GDK_KEY_r && modifiers == kCtrl)) {
    return KeyCommand::Refresh;
  }
  return KeyCommand::None;
}

// Whether the event that clicks Refresh asks for a reload past the cache: Shift with the click,
// or one of the keys for it.
bool AsksPastTheCache() {
  const std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gtk_get_current_event(),
                                                                   &gdk_event_free);
  if (!event) return false;
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      return (event->button.state & GDK_SHIFT_MASK) != 0;
    case GDK_KEY_PRESS:
      return CommandOf(event->key) == KeyCommand::RefreshPastCache;
    default:
      return false;
  }
}

}  // namespace

void TF_Web::BtnGoClick() {
  CbbUrl.Remember();
  OpenUrl(CbbUrl.get_entry_text());
}

bool TF_Web::CbbUrlKeyDown(GdkEventKey* event) {
  // Enter in either of its places, whatever the modifiers; the box still gets the key.
  if (event && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter)) {
    BtnGo.clicked();
  }
  return false;
}

void TF_Web::BtnBackClick() {
  StartTime = Clock::now();
  IE->GoBack();
}

void TF_Web::BtnFwardClick() {
  StartTime = Clock::now();
  IE->GoForward();
}

void TF_Web::BtnStopClick() {
  IE->Stop();
}

void TF_Web::BtnRefClick() {
  StartTime = Clock::now();
  if (AsksPastTheCache()) {
    IE->RefreshBypassingCache();
  } else {
    IE->Refresh();
  }
}

bool TF_Web::FormKeyDown(GdkEventKey* event) {
  if (!event) return false;
  switch (CommandOf(*event)) {
    case KeyCommand::Inspector:
      IE->ShowInspector(!IE->InspectorShown());
      return true;
    case KeyCommand::DeviceBar:
      DeviceBarToggle();
      return true;
    case KeyCommand::Cookies:
      CookiesWindowShow();
      return true;
    case KeyCommand::Refresh:
    case KeyCommand::RefreshPastCache:
      // As the button's own access key: only while it is enabled.
      if (BtnRef.is_sensitive()) BtnRef.clicked();
      return true;
    case KeyCommand::None:
      break;
  }
  return false;
}

void TF_Web::BtnMainClick() {
  StartTime = Clock::now();
  IE->GoHome();
}

void TF_Web::IECommandStateChange(std::int32_t command, bool enable) {
  if (command == browser::Browser::CSC_NAVIGATEBACK) BtnBack.set_sensitive(enable);
  if (command == browser::Browser::CSC_NAVIGATEFORWARD) BtnFward.set_sensitive(enable);
}

void TF_Web::CoolBar1Click() {
  Gtk::Entry* entry = CbbUrl.get_entry();
  entry->select_region(0, -1);
  entry->grab_focus();
}

bool TF_Web::CoolBar1ButtonPress(GdkEventButton* event) {
  if (!event || event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) {
    return false;
  }
  // A press that a held control's own window did not take comes here too: only a press on
  // the bar's own window counts, and there only outside the tool bars (their labels and empty
  // stretches draw on the bar's window but belong to the tool bar).
  const auto window = CoolBar1.get_window();
  if (!window || event->window != window->gobj()) return false;
  const int x = static_cast<int>(event->x);
  const int y = static_cast<int>(event->y);
  for (Gtk::Widget* bar : std::initializer_list<Gtk::Widget*>{&ToolBar1, &ToolBar2, &ToolBar3}) {
    if (!bar->get_visible()) continue;
    int left = 0;
    int top = 0;
    if (!bar->translate_coordinates(CoolBar1, 0, 0, left, top)) continue;
    const auto size = bar->get_allocation();
    if (x >= left && x < left + size.get_width() && y >= top && y < top + size.get_height()) {
      return false;
    }
  }
  CoolBar1Click();
  return true;
}

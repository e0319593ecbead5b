// The navigation commands, the address history and the ways into the address box.
#include "FWeb.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>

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
  IE->Refresh();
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

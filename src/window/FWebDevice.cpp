// Device emulation: the device bar, the line that says what pages are given in place of the
// defaults, the view held at a viewport's size, and what the visible browser is told, the
// network's conditions among it. The hidden browser is never told anything of it: the address
// probe and the pop-up relay ask as the program does, over the real network.
#include "window/FWeb.h"

#include "ui/Controls.h"

#include <gtkmm/viewport.h>

namespace {

// The space around the view at a size of its own, inside the scroller.
constexpr int kViewMargin = 8;

browser::Browser::ColorScheme SchemeOf(emulation::ColorScheme scheme) {
  switch (scheme) {
    case emulation::ColorScheme::Light:
      return browser::Browser::ColorScheme::Light;
    case emulation::ColorScheme::Dark:
      return browser::Browser::ColorScheme::Dark;
    case emulation::ColorScheme::System:
      break;
  }
  return browser::Browser::ColorScheme::System;
}

}  // namespace

void TF_Web::BuildDeviceBar() {
  ui::NameControls({{&DeviceBar, "DeviceBar"},
                    {&EmulationLine, "EmulationLine"},
                    {&ViewScroller, "ViewScroller"},
                    {&ViewBorder, "ViewBorder"}});
  DeviceBar.set_no_show_all(true);
  DeviceBar.show_all_children();
  EmulationLine.set_use_markup(false);
  EmulationLine.set_halign(Gtk::ALIGN_START);
  EmulationLine.set_ellipsize(Pango::ELLIPSIZE_END);
  EmulationLine.set_margin_start(4);
  EmulationLine.set_no_show_all(true);
  ViewBorder.set_shadow_type(Gtk::SHADOW_IN);
  ViewBorder.set_halign(Gtk::ALIGN_CENTER);
  ViewBorder.set_valign(Gtk::ALIGN_CENTER);
  ViewBorder.set_margin_top(kViewMargin);
  ViewBorder.set_margin_bottom(kViewMargin);
  ViewBorder.set_margin_start(kViewMargin);
  ViewBorder.set_margin_end(kViewMargin);
  ViewScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  ViewScroller.add(ViewBorder);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(ViewScroller.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  ViewScroller.show_all_children();
  ViewScroller.set_no_show_all(true);
  ViewScroller.hide();
}

void TF_Web::DeviceBarToggle() {
  DeviceBar.set_visible(!DeviceBar.get_visible());
}

void TF_Web::DeviceBarChange() {
  ApplyEmulation(DeviceBar.Current());
}

void TF_Web::DeviceBarReload() {
  // The user agent reaches the page with its next load: this is that load.
  if (BtnRef.is_sensitive()) BtnRef.clicked();
}

void TF_Web::ApplyEmulation(const emulation::Settings& settings) {
  const emulation::Settings before = emulation_;
  emulation_ = settings;
  DeviceBar.Show(emulation_);
  const std::string line = emulation::Summary(emulation_);
  EmulationLine.set_text(line);
  EmulationLine.set_visible(!line.empty());
  if (before.viewport != emulation_.viewport) {
    PlaceView();
    if (before.viewport.has_value() != emulation_.viewport.has_value()) {
      IE->SetHeldAtSize(emulation_.viewport.has_value());
    }
  }
  if (before.user_agent != emulation_.user_agent) IE->SetUserAgent(emulation_.user_agent);
  if (before.color_scheme != emulation_.color_scheme) {
    IE->SetColorScheme(SchemeOf(emulation_.color_scheme));
  }
  if (before.languages != emulation_.languages) IE->SetLanguages(emulation_.languages);
  if (before.network != emulation_.network) {
    IE->SetNetworkConditions(emulation_.network);
    NetworkChanged.emit();
  }
}

void TF_Web::PlaceView() {
  Gtk::Widget& view = IE->Widget();
  if (emulation_.viewport) {
    if (view.get_parent() != &ViewBorder) {
      ViewArea.remove(view);
      ViewBorder.add(view);
    }
    view.set_size_request(emulation_.viewport->width, emulation_.viewport->height);
    ViewScroller.show();
  } else {
    if (view.get_parent() == &ViewBorder) {
      ViewBorder.remove();
      ViewArea.pack_start(view, Gtk::PACK_EXPAND_WIDGET);
      ViewArea.reorder_child(view, 2);
    }
    view.set_size_request(-1, -1);
    ViewScroller.hide();
  }
  view.show();
}

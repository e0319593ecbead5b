// The device bar's 网络 group: the link the pages are throttled to (a named profile or one of
// the tester's own), offline, and the URL patterns of requests that never leave. It shows and
// edits the conditions; the bar takes them into its settings.
#pragma once

#include "browser/NetworkConditions.h"

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <sigc++/signal.h>

#include <array>

namespace ui {

class NetworkGroup {
 public:
  NetworkGroup();

  // Shows the conditions; raises nothing.
  void Show(const browser::NetworkConditions& network);
  const browser::NetworkConditions& Current() const { return current_; }
  // The tester changed a condition: Current() holds the new ones.
  sigc::signal<void()> Changed;

  // The group in two parts, for the bar to run on in a further row where it is narrow.
  Gtk::Box& ThrottlePart() { return throttle_part_; }
  Gtk::Box& RequestsPart() { return requests_part_; }

  // Controls, each with its accessible name. The three fields show only for a link of the
  // tester's own.
  Gtk::Label NetworkLabel{"网络："};
  Gtk::ComboBoxText Throttle;
  Gtk::Entry Latency;
  Gtk::Entry Down;
  Gtk::Entry Up;
  Gtk::CheckButton Offline{"离线"};
  Gtk::Label BlockedLabel{"拦截："};
  Gtk::Entry Blocked;

 private:
  void ThrottleChosen();
  void ThrottleTyped();
  void OfflineToggled();
  void BlockedTyped();
  void ShowControls();
  void Changes();

  Gtk::Box throttle_part_;
  // The fields of a link of the tester's own, with their units: "[300] 毫秒 ↓[800] ↑[0] kbit/s".
  Gtk::Box own_fields_;
  std::array<Gtk::Label, 4> units_{Gtk::Label("毫秒"), Gtk::Label("↓"), Gtk::Label("↑"),
                                   Gtk::Label("kbit/s")};
  Gtk::Box requests_part_;
  browser::NetworkConditions current_;
  // The tester chose a link of their own: the fields stay shown, also for a profile's values
  // and while nothing is typed in them yet.
  bool own_throttle_ = false;
  bool showing_ = false;
};

}  // namespace ui

#include "ui/NetworkGroup.h"

#include "emulation/NetworkProfiles.h"

#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace ui {
namespace {

void Name(Gtk::Widget& control, const char* name) {
  control.get_accessible()->set_name(name);
}

void Mark(Gtk::Entry& field, bool invalid) {
  if (invalid) {
    field.get_style_context()->add_class("error");
  } else {
    field.get_style_context()->remove_class("error");
  }
}

int OwnRow() {
  return static_cast<int>(emulation::ThrottleProfiles().size()) + 1;
}

// The combo's row of the profile with the throttle's values, or 0 for none.
int ProfileRow(const browser::Throttle& throttle) {
  const auto& profiles = emulation::ThrottleProfiles();
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (profiles[i].throttle == throttle) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace

NetworkGroup::NetworkGroup()
    : throttle_part_(Gtk::ORIENTATION_HORIZONTAL), requests_part_(Gtk::ORIENTATION_HORIZONTAL) {
  Throttle.append(emulation::kNoThrottleText);
  for (const auto& profile : emulation::ThrottleProfiles()) Throttle.append(profile.name);
  Throttle.append(emulation::kOwnThrottleText);
  struct Field {
    Gtk::Entry& entry;
    const char* name;
    const char* hint;
  };
  for (const Field& field :
       {Field{Latency, "延迟（毫秒）", "毫秒"}, Field{Down, "下行（kbit/s）", "下行"},
        Field{Up, "上行（kbit/s）", "上行"}}) {
    Name(field.entry, field.name);
    field.entry.set_tooltip_text(field.name);
    field.entry.set_placeholder_text(field.hint);
    field.entry.set_width_chars(6);
    field.entry.signal_activate().connect(sigc::mem_fun(*this, &NetworkGroup::ThrottleTyped));
  }
  Blocked.set_width_chars(16);
  Blocked.set_placeholder_text("*.png, *://ads.example/*");
  Blocked.set_tooltip_text("网址模式，* 代表任意字符；每行一个或以逗号分隔，按回车生效");
  Name(Throttle, "限速");
  Name(Offline, "离线");
  Name(Blocked, "拦截");
  NetworkLabel.set_use_markup(false);
  BlockedLabel.set_use_markup(false);
  NetworkLabel.set_mnemonic_widget(Throttle);
  BlockedLabel.set_mnemonic_widget(Blocked);

  for (Gtk::Box* part : {&throttle_part_, &requests_part_}) {
    part->set_spacing(4);
    part->set_margin_end(12);
  }
  own_fields_.set_spacing(4);
  for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{
           &Latency, &units_[0], &units_[1], &Down, &units_[2], &Up, &units_[3]}) {
    own_fields_.pack_start(*control, Gtk::PACK_SHRINK);
  }
  own_fields_.show_all_children();
  // Shown for a link of the tester's own only, also when the bar shows all it holds.
  own_fields_.set_no_show_all(true);
  for (Gtk::Widget* control :
       std::initializer_list<Gtk::Widget*>{&NetworkLabel, &Throttle, &own_fields_}) {
    throttle_part_.pack_start(*control, Gtk::PACK_SHRINK);
  }
  for (Gtk::Widget* control :
       std::initializer_list<Gtk::Widget*>{&Offline, &BlockedLabel, &Blocked}) {
    requests_part_.pack_start(*control, Gtk::PACK_SHRINK);
  }

  Throttle.signal_changed().connect(sigc::mem_fun(*this, &NetworkGroup::ThrottleChosen));
  Offline.signal_toggled().connect(sigc::mem_fun(*this, &NetworkGroup::OfflineToggled));
  Blocked.signal_activate().connect(sigc::mem_fun(*this, &NetworkGroup::BlockedTyped));
  ShowControls();
}

void NetworkGroup::Show(const browser::NetworkConditions& network) {
  // What the bar gives back after the tester's own change keeps the tester's choice of row; a
  // throttle from elsewhere is shown by its profile's name where it has one.
  if (network.throttle != current_.throttle) own_throttle_ = false;
  current_ = network;
  ShowControls();
}

void NetworkGroup::ShowControls() {
  showing_ = true;
  const int profile_row = current_.throttle ? ProfileRow(*current_.throttle) : 0;
  const bool own = own_throttle_ || (current_.throttle && profile_row == 0);
  const int row = own ? OwnRow() : profile_row;
  Throttle.set_active(row);
  if (current_.throttle) {
    Latency.set_text(std::to_string(current_.throttle->latency_ms));
    Down.set_text(std::to_string(current_.throttle->down_kbits));
    Up.set_text(std::to_string(current_.throttle->up_kbits));
  }
  own_fields_.set_visible(row == OwnRow());
  for (Gtk::Entry* field : {&Latency, &Down, &Up}) {
    // A mark stays on what is still shown as typed.
    if (current_.throttle || row != OwnRow()) Mark(*field, false);
  }
  Offline.set_active(current_.offline);
  Blocked.set_text(emulation::BlockPatternsText(current_.blocked));
  Mark(Blocked, false);
  showing_ = false;
}

void NetworkGroup::Changes() {
  ShowControls();
  Changed.emit();
}

void NetworkGroup::ThrottleChosen() {
  if (showing_) return;
  const int row = Throttle.get_active_row_number();
  const auto& profiles = emulation::ThrottleProfiles();
  if (row < 0) return;
  if (row == 0) {
    own_throttle_ = false;
    current_.throttle.reset();
  } else if (row <= static_cast<int>(profiles.size())) {
    own_throttle_ = false;
    current_.throttle = profiles[row - 1].throttle;
  } else {
    // A link of the tester's own, starting from the one shown; with none shown yet, nothing
    // changes until the fields are filled in and Enter pressed.
    own_throttle_ = true;
    ShowControls();
    if (emulation::ParseLatency(Latency.get_text()) && emulation::ParseRate(Down.get_text()) &&
        emulation::ParseRate(Up.get_text())) {
      ThrottleTyped();
    } else {
      Latency.grab_focus();
    }
    return;
  }
  Changes();
}

void NetworkGroup::ThrottleTyped() {
  const auto latency = emulation::ParseLatency(Latency.get_text());
  const auto down = emulation::ParseRate(Down.get_text());
  const auto up = emulation::ParseRate(Up.get_text());
  // Kept as typed, marked, until each reads as a number within its limit.
  Mark(Latency, !latency);
  Mark(Down, !down);
  Mark(Up, !up);
  if (!latency || !down || !up) return;
  own_throttle_ = true;
  current_.throttle = browser::Throttle{*latency, *down, *up};
  Changes();
}

void NetworkGroup::OfflineToggled() {
  if (showing_) return;
  current_.offline = Offline.get_active();
  Changes();
}

void NetworkGroup::BlockedTyped() {
  auto patterns = emulation::ParseBlockPatterns(Blocked.get_text());
  if (!patterns) {
    Mark(Blocked, true);
    return;
  }
  current_.blocked = std::move(*patterns);
  Changes();
}

}  // namespace ui

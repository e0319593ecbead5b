/*
 * Keeps one emulation::Settings, current_, in step with a row of controls. A control's handler
 * writes the tester's choice into current_ and calls Changes, which moves the controls to the new
 * settings and then raises Changed. Show goes the other way, from given settings to the controls,
 * and raises nothing. Both use ShowControls, which sets showing_ so that the handlers ignore the
 * signals its own updates cause. The preset lists tie row numbers to settings, so the order in
 * which the constructor fills them matters to the methods below.
 */
#include "ui/DeviceBar.h"

#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace ui {
namespace {

constexpr const char* kFollowWindow = "跟随窗口";
constexpr const char* kOwnSize = "自定义大小";
constexpr const char* kDefaultAgent = "默认";
constexpr const char* kOwnAgent = "自定义";
// More than a label: LanguageTyped compares the entry with this text and takes it to mean an empty
// language list.
constexpr const char* kDesktopLanguages = "跟随系统";

void Name(Gtk::Widget& control, const char* name) {
  control.get_accessible()->set_name(name);
}

// Whole numbers only, within the limits of the emulation code: the arrows step by 1, Page Up and
// Page Down by 10.
void SetUpSide(Gtk::SpinButton& side) {
  side.set_range(emulation::kMinSide, emulation::kMaxSide);
  side.set_increments(1, 10);
  side.set_digits(0);
  side.set_numeric(true);
  side.set_width_chars(4);
}

}  // namespace

DeviceBar::DeviceBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  set_border_width(2);
  // Row 0 follows the window, rows 1 to n are the presets and row n + 1 is the tester's own size.
  // ShowControls and ViewportChosen count on this; with 3 presets the own size is row 4.
  Viewport.append(kFollowWindow);
  for (const auto size : emulation::ViewportPresets()) Viewport.append(emulation::SizeText(size));
  Viewport.append(kOwnSize);
  SetUpSide(ViewportWidth);
  SetUpSide(ViewportHeight);
  // Where a size of the tester's own starts.
  ViewportWidth.set_value(1280);
  ViewportHeight.set_value(800);
  // Laid out like the viewport list: default, presets, own string.
  UserAgent.append(kDefaultAgent);
  for (const auto& preset : emulation::UserAgentPresets()) UserAgent.append(preset.name);
  UserAgent.append(kOwnAgent);
  UserAgentText.set_width_chars(20);
  UserAgentText.set_placeholder_text("用户代理字符串");
  // The order must match the enum's values, because ShowControls and ColorSchemeChosen cast
  // between row number and scheme.
  for (const auto scheme : {emulation::ColorScheme::System, emulation::ColorScheme::Light,
                            emulation::ColorScheme::Dark}) {
    ColorScheme.append(emulation::ColorSchemeText(scheme));
  }
  Language.append(kDesktopLanguages);
  for (const auto& language : emulation::LanguagePresets()) Language.append(language);
  Language.get_entry()->set_width_chars(12);
  TimeZone.set_use_markup(false);

  Name(Viewport, "视口");
  Name(ViewportWidth, "视口宽度");
  Name(ViewportHeight, "视口高度");
  Name(UserAgent, "用户代理");
  Name(UserAgentText, "用户代理字符串");
  Name(Reload, "刷新");
  Name(ColorScheme, "配色方案");
  Name(Language, "语言");
  Name(*Language.get_entry(), "语言");
  Name(TimeZone, "时区");
  for (Gtk::Label* label :
       {&ViewportLabel, &UserAgentLabel, &ColorSchemeLabel, &LanguageLabel, &TimeZone}) {
    label->set_use_markup(false);
  }
  ViewportLabel.set_mnemonic_widget(Viewport);
  UserAgentLabel.set_mnemonic_widget(UserAgent);
  ColorSchemeLabel.set_mnemonic_widget(ColorScheme);
  LanguageLabel.set_mnemonic_widget(Language);

  // List i fills group_[i], so the number of lists here and the size of group_ must agree. Each
  // group is added to the wrapping bar as one child, which keeps a label beside its controls.
  const std::initializer_list<Gtk::Widget*> groups[] = {
      {&ViewportLabel, &Viewport, &ViewportWidth, &ViewportTimes, &ViewportHeight},
      {&UserAgentLabel, &UserAgent, &UserAgentText, &Reload},
      {&ColorSchemeLabel, &ColorScheme},
      {&LanguageLabel, &Language}};
  for (std::size_t i = 0; i < group_.size(); ++i) {
    group_[i].set_spacing(4);
    group_[i].set_margin_end(12);
    for (Gtk::Widget* control : groups[i]) group_[i].pack_start(*control, Gtk::PACK_SHRINK);
    groups_.add(group_[i]);
  }
  TimeZone.set_valign(Gtk::ALIGN_CENTER);
  TimeZone.set_margin_end(12);
  groups_.add(TimeZone);
  groups_.add(Network.ThrottlePart());
  groups_.add(Network.RequestsPart());
  groups_.set_hexpand(true);
  pack_start(groups_, Gtk::PACK_EXPAND_WIDGET);

  // Connected only now, so that filling the lists and setting the first values above calls no
  // handler.
  Viewport.signal_changed().connect(sigc::mem_fun(*this, &DeviceBar::ViewportChosen));
  ViewportWidth.signal_value_changed().connect(
      sigc::mem_fun(*this, &DeviceBar::ViewportSideChanged));
  ViewportHeight.signal_value_changed().connect(
      sigc::mem_fun(*this, &DeviceBar::ViewportSideChanged));
  UserAgent.signal_changed().connect(sigc::mem_fun(*this, &DeviceBar::UserAgentChosen));
  UserAgentText.signal_activate().connect(sigc::mem_fun(*this, &DeviceBar::UserAgentTyped));
  Reload.signal_clicked().connect([this] { ReloadAsked.emit(); });
  ColorScheme.signal_changed().connect(sigc::mem_fun(*this, &DeviceBar::ColorSchemeChosen));
  Language.signal_changed().connect(sigc::mem_fun(*this, &DeviceBar::LanguageChosen));
  Language.get_entry()->signal_activate().connect(sigc::mem_fun(*this, &DeviceBar::LanguageTyped));
  // The network group hands over its settings as a whole; they go through Changes like the bar's
  // own.
  Network.Changed.connect([this] {
    current_.network = Network.Current();
    Changes();
  });
  // Brings the controls to the default settings in current_, without raising Changed.
  ShowControls();
}

void DeviceBar::Show(const emulation::Settings& settings) {
  current_ = settings;
  ShowControls();
}

void DeviceBar::ShowControls() {
  // set_active and set_value raise the same signals as the tester's edits. Without the flag, going
  // from 1280×800 to 375×667 would call ViewportSideChanged after the width alone and store
  // 375×800.
  showing_ = true;
  const auto& presets = emulation::ViewportPresets();
  int size_row = 0;
  if (current_.viewport) {
    // Starts at the own size row and moves to a preset if one is equal. With 3 presets, a size
    // equal to the second gives row 2, and one equal to none gives row 4.
    size_row = static_cast<int>(presets.size()) + 1;
    for (std::size_t i = 0; i < presets.size(); ++i) {
      if (presets[i] == *current_.viewport) size_row = static_cast<int>(i) + 1;
    }
    // Without a viewport the two fields keep their last numbers, from which ViewportChosen starts
    // a size of the tester's own.
    ViewportWidth.set_value(current_.viewport->width);
    ViewportHeight.set_value(current_.viewport->height);
  }
  Viewport.set_active(size_row);
  ViewportWidth.set_sensitive(current_.viewport.has_value());
  ViewportHeight.set_sensitive(current_.viewport.has_value());

  const auto& agents = emulation::UserAgentPresets();
  int agent_row = 0;
  // An empty string stands for the default agent, row 0.
  if (!current_.user_agent.empty()) {
    agent_row = static_cast<int>(agents.size()) + 1;
    for (std::size_t i = 0; i < agents.size(); ++i) {
      if (current_.user_agent == agents[i].value) agent_row = static_cast<int>(i) + 1;
    }
  }
  UserAgent.set_active(agent_row);
  UserAgentText.set_text(current_.user_agent);

  ColorScheme.set_active(static_cast<int>(current_.color_scheme));
  Language.get_entry()->set_text(current_.languages.empty()
                                     ? kDesktopLanguages
                                     : emulation::LanguagesText(current_.languages));
  // The entry has just been filled from current_, so a mark left by text that did not parse no
  // longer applies.
  Language.get_entry()->get_style_context()->remove_class("error");
  TimeZone.set_text("时区：" +
                    (current_.time_zone.empty() ? std::string("跟随系统") : current_.time_zone) +
                    "（仅可在命令行中设置）");
  Network.Show(current_.network);
  showing_ = false;
}

// The controls are moved first, so a listener on Changed finds them and Current() in agreement.
void DeviceBar::Changes() {
  ShowControls();
  Changed.emit();
}

void DeviceBar::ViewportChosen() {
  if (showing_) return;
  const int row = Viewport.get_active_row_number();
  const auto& presets = emulation::ViewportPresets();
  // Covers -1 too, which GTK gives when no row is active.
  if (row <= 0) {
    current_.viewport.reset();
  } else if (row <= static_cast<int>(presets.size())) {
    current_.viewport = presets[row - 1];
  } else {
    // A size of the tester's own, starting from the one shown.
    current_.viewport =
        emulation::Size{ViewportWidth.get_value_as_int(), ViewportHeight.get_value_as_int()};
  }
  Changes();
}

// Serves both fields and always reads both. Sides that match a preset also move the list to that
// preset's row, through ShowControls.
void DeviceBar::ViewportSideChanged() {
  if (showing_ || !current_.viewport) return;
  current_.viewport =
      emulation::Size{ViewportWidth.get_value_as_int(), ViewportHeight.get_value_as_int()};
  Changes();
}

void DeviceBar::UserAgentChosen() {
  if (showing_) return;
  const int row = UserAgent.get_active_row_number();
  const auto& presets = emulation::UserAgentPresets();
  if (row <= 0) {
    current_.user_agent.clear();
  } else if (row <= static_cast<int>(presets.size())) {
    current_.user_agent = presets[row - 1].value;
  } else {
    // The tester types the string and presses Enter; until then nothing changes.
    UserAgentText.grab_focus();
    return;
  }
  Changes();
}

// Runs on Enter, which set_text does not raise, so showing_ need not be tested. Empty text brings
// back the default agent.
void DeviceBar::UserAgentTyped() {
  std::string text = UserAgentText.get_text();
  // A header's value is one line.
  for (char& c : text) {
    // Control characters become spaces: a tab, 0x09, turns into 0x20. The cast matters where char
    // is signed, as the bytes of non-ASCII UTF-8 text would otherwise be negative and be replaced
    // too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  current_.user_agent = text;
  Changes();
}

void DeviceBar::ColorSchemeChosen() {
  if (showing_) return;
  const int row = ColorScheme.get_active_row_number();
  if (row < 0) return;
  current_.color_scheme = static_cast<emulation::ColorScheme>(row);
  Changes();
}

void DeviceBar::LanguageChosen() {
  // Typing in the entry changes it too, letter by letter: only a row chosen counts here.
  if (showing_ || Language.get_active_row_number() < 0) return;
  // The combo box has put the chosen row's text into its entry, so a chosen row and typed text
  // take the same path.
  LanguageTyped();
}

// Empty text or the desktop entry clears the list, and text that parses replaces it. Otherwise
// current_ stays as it was and Changed is not raised; the mark goes at the next ShowControls.
void DeviceBar::LanguageTyped() {
  const std::string text = Language.get_entry()->get_text();
  if (text.empty() || text == kDesktopLanguages) {
    current_.languages.clear();
  } else if (auto languages = emulation::ParseLanguages(text)) {
    current_.languages = std::move(*languages);
  } else {
    // Kept as typed, marked, until it reads as a list.
    Language.get_entry()->get_style_context()->add_class("error");
    return;
  }
  Changes();
}

}  // namespace ui

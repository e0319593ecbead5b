// The device bar: what a tester sets for the page (viewport, user agent, colour scheme,
// languages, network) and the time zone the run was started with. It shows and edits the
// settings; the window applies them.
#pragma once

#include "emulation/Emulation.h"
#include "ui/NetworkGroup.h"
#include "ui/WrapBar.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <sigc++/signal.h>

#include <array>
#include <string>

namespace ui {

class DeviceBar : public Gtk::Box {
 public:
  DeviceBar();

  // Shows the settings; raises nothing.
  void Show(const emulation::Settings& settings);
  // The settings as the controls give them.
  const emulation::Settings& Current() const { return current_; }

  // The tester changed a setting: Current() holds the new ones.
  sigc::signal<void()> Changed;
  // The tester asked for the page to be loaded again, to give it the user agent now.
  sigc::signal<void()> ReloadAsked;

  // Controls, each with its accessible name.
  Gtk::Label ViewportLabel{"视口："};
  Gtk::ComboBoxText Viewport;
  Gtk::SpinButton ViewportWidth;
  Gtk::Label ViewportTimes{"×"};
  Gtk::SpinButton ViewportHeight;
  Gtk::Label UserAgentLabel{"用户代理："};
  Gtk::ComboBoxText UserAgent;
  Gtk::Entry UserAgentText;
  Gtk::Button Reload{"刷新"};
  Gtk::Label ColorSchemeLabel{"配色方案："};
  Gtk::ComboBoxText ColorScheme;
  Gtk::Label LanguageLabel{"语言："};
  Gtk::ComboBoxText Language{true};
  Gtk::Label TimeZone;
  NetworkGroup Network;

 private:
  void ViewportChosen();
  void ViewportSideChanged();
  void UserAgentChosen();
  void UserAgentTyped();
  void ColorSchemeChosen();
  void LanguageChosen();
  void LanguageTyped();
  // Moves the controls to the settings without their handlers taking it for the tester's edit.
  void ShowControls();
  void Changes();

  // The groups run on in a further row where the window is too narrow for them: the bar never
  // holds the window wider than the page asks.
  WrapBar groups_;
  std::array<Gtk::Box, 4> group_;
  emulation::Settings current_;
  bool showing_ = false;
};

}  // namespace ui

// The main window: the visible browser and what a tester wants beside it.
#pragma once

#include "Settings.h"
#include "browser/Browser.h"
#include "ui/StatusBar.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/separator.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class TF_Web : public Gtk::Window {
 public:
  using Clock = std::chrono::steady_clock;

  // Builds the window and its controls, wires the handlers and runs FormCreate. The factory
  // makes the two browsers: `IE` first, then `IE2`.
  TF_Web(const Settings& settings, browser::BrowserFactory& factory);
  ~TF_Web() override;

  // Status panels by index.
  static constexpr std::size_t FramesPanel = 0;
  static constexpr std::size_t StatePanel = 1;
  static constexpr std::size_t TimePanel = 2;
  static constexpr std::size_t IpPanel = 3;
  static constexpr std::size_t LinkPanel = 4;

  // Controls.
  Gtk::Box Root{Gtk::ORIENTATION_VERTICAL};
  Gtk::Frame Panel1;
  Gtk::EventBox CoolBar1;
  Gtk::Box CoolBarRows{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box ToolBar1{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box ToolBar2{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box ToolBar3{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button BtnBack{"后退(_B)", true};
  Gtk::Button BtnFward{"前进(_F)", true};
  Gtk::Button BtnStop{"停止(_S)", true};
  Gtk::Button BtnRef{"刷新(_R)", true};
  Gtk::Button BtnMain{"主页(_M)", true};
  Gtk::Separator ToolButton6{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button BtnCfg{"选项(_C)", true};
  Gtk::Button BtnWlc{"关于(_W)", true};
  Gtk::Label Label1{"地址："};
  Gtk::ComboBoxText CbbUrl{true};
  Gtk::Button BtnGo{"转到(_G)", true};
  Gtk::Label Label3{"脚本："};
  Gtk::ComboBoxText CbbJs{true};
  Gtk::Button BtnExec{"执行(_E)", true};
  std::unique_ptr<browser::Browser> IE;
  std::unique_ptr<browser::Browser> IE2;
  ui::StatusBar StatusBar1;
  Gtk::Menu PopupMenu1;
  Gtk::CheckMenuItem N1{"禁止打开新窗口"};
  Gtk::CheckMenuItem N2{"本窗口打开新窗口"};
  Gtk::SeparatorMenuItem N3;
  Gtk::CheckMenuItem N4{"不显示脚本错误提示"};

  // Handlers, wired in WireHandlers.
  void FormCreate();
  // Navigation commands and address history.
  // Page progress.
  // Script console.
  // New windows and their relay.
  // Public-address probe.
  // Layout.

 private:
  friend struct TF_WebTestAccess;

  void BuildControls();
  void WireHandlers();
  void OpenUrl(const std::string& url);

  Settings settings_;
  // When the latest navigation command was given; the elapsed-time text counts from it.
  Clock::time_point StartTime{};
  // The hidden browser's mode: 0 relays new windows, 1 to 3 are the address probe's stages.
  std::int32_t IpStage = 0;
};

// The main window, for the whole run.
extern TF_Web* F_Web;

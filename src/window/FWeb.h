// The main window: the visible browser and what a tester wants beside it.
#pragma once

#include "browser/Browser.h"
#include "command_line/CommandLine.h"
#include "recovery/CrashRecovery.h"
#include "settings/Settings.h"
#include "status/ReportText.h"
#include "ui/DeviceBar.h"
#include "ui/HistoryComboBox.h"
#include "ui/StatusBar.h"
#include "ui/TightFrame.h"
#include "ui/WrapBar.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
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

  // IpStage's values: the hidden browser relays new windows, or the address probe waits for
  // its blank start page, for the primary service's page, for the fallback service's page.
  static constexpr std::int32_t RelayStage = 0;
  static constexpr std::int32_t BlankStage = 1;
  static constexpr std::int32_t PrimaryStage = 2;
  static constexpr std::int32_t FallbackStage = 3;
  // How long after the probe's end the hidden browser's web process is ended.
  static constexpr std::chrono::seconds kGiveBackDelay{2};

  // The browsers come first of the members, with what FormCreate sets, and FormCreate runs
  // as they are made: the engine starts the blank pages' web processes while the widgets
  // below are made. The destructor ends them before any member goes.
  std::unique_ptr<browser::Browser> IE;
  std::unique_ptr<browser::Browser> IE2;

 private:
  // The address last given to OpenUrl while the browser has not yet begun a navigation since:
  // a page that hangs (in a dialog, say) holds it up, and once such a page is stopped the
  // address is opened after all instead of being lost.
  std::optional<std::string> held_navigation_;
  // When the latest navigation command was given; the elapsed-time text counts from it.
  Clock::time_point StartTime{};
  // The hidden browser's mode: RelayStage, or one of the address probe's stages.
  std::int32_t IpStage = RelayStage;
  Clock::time_point probe_start_{};  // when the probe began
  // Makes the browsers and runs FormCreate; gives what FormCreate threw, which is shown once
  // the window is made, as the window is made anyway.
  std::exception_ptr StartBrowsers(browser::BrowserFactory& factory);
  std::exception_ptr form_create_failure_;

 public:
  // Controls.
  Gtk::Box Root{Gtk::ORIENTATION_VERTICAL};
  Gtk::Frame Panel1;
  Gtk::EventBox CoolBar1;
  Gtk::Box CoolBarRows{Gtk::ORIENTATION_VERTICAL};
  ui::WrapBar ToolBar1;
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
  ui::HistoryComboBox CbbUrl;
  Gtk::Button BtnGo{"转到(_G)", true};
  Gtk::Label Label3{"脚本："};
  ui::HistoryComboBox CbbJs;
  Gtk::Button BtnExec{"执行(_E)", true};
  // Says that a WebDriver session drives the window.
  Gtk::InfoBar AutomationBar;
  Gtk::Label AutomationBarText{"此窗口由自动化程序控制"};
  // The view area holds IE's widget in the window and stands for it, as "IE", to assistive
  // tools: the engine's own view tells them neither where it is nor that it shows. It outlives
  // the browsers' widgets: the destructor ends the browsers first.
  Gtk::Box ViewArea{Gtk::ORIENTATION_VERTICAL};
  // In the view area above the view: the device bar, hidden at start, and the line that says
  // what pages are given in place of the defaults, shown while anything is. Below them, while
  // the viewport has a size of its own, the scroller that holds the view at that size, centred
  // in a border.
  ui::DeviceBar DeviceBar;
  Gtk::Label EmulationLine;
  Gtk::ScrolledWindow ViewScroller;
  ui::TightFrame ViewBorder;
  ui::StatusBar StatusBar1;
  Gtk::Menu PopupMenu1;
  Gtk::CheckMenuItem N1{"禁止打开新窗口"};
  Gtk::CheckMenuItem N2{"本窗口打开新窗口"};
  Gtk::SeparatorMenuItem N3;
  Gtk::CheckMenuItem N4{"不显示脚本错误提示"};
  // The cool bar's bands with their grippers, the clips that let the boxes' bars shrink below
  // the boxes' set widths, and the button pictures by index (back, forward, stop, refresh,
  // home, options, about, go, execute).
  std::array<Gtk::Box, 3> CoolBand;
  std::array<Gtk::DrawingArea, 3> CoolBandGripper;
  Gtk::Layout CbbUrlClip;
  Gtk::Layout CbbJsClip;
  std::array<Gtk::Image, 9> ImageList1;

  // Handlers, wired in WireHandlers.
  void FormCreate();
  // Navigation commands and address history.
  void BtnGoClick();
  bool CbbUrlKeyDown(GdkEventKey* event);
  void BtnBackClick();
  void BtnFwardClick();
  void BtnStopClick();
  void BtnRefClick();
  void BtnMainClick();
  // The window's keys: reloads, past the cache too, and the web inspector.
  bool FormKeyDown(GdkEventKey* event);
  void IECommandStateChange(std::int32_t command, bool enable);
  void CoolBar1Click();
  // A press on the cool bar; runs CoolBar1Click only for the bar's own surface.
  bool CoolBar1ButtonPress(GdkEventButton* event);
  // Page progress.
  void IEBeforeNavigate2(const std::string& url, bool& cancel);
  void IEDownloadBegin();
  void IEDownloadComplete();
  void IEDocumentComplete(const browser::DispatchPtr& pDisp);
  void IEStatusTextChange(const std::string& text);
  // The page report, as the status panels' tooltips.
  void IEReportChanged();
  // Script console.
  void BtnExecClick();
  // The outcome of the run that BtnExecClick started.
  void BtnExecScriptDone(bool ran);
  void N4Click();
  // New windows and their relay.
  void IENewWindow2(browser::DispatchPtr& ppDisp, bool& cancel);
  void IE2BeforeNavigate2(const std::string& url, bool& cancel);
  // Public-address probe.
  void IE2DocumentComplete(const browser::DispatchPtr& pDisp);
  // The current stage waited too long for its page: it is given up as a page without markup.
  void IE2ProbeTimeout();
  // Recovery after engine faults.
  // The page's picture.
  void IEPagePictureAsked();
  void IEElementPictureAsked();
  void IEPagePictureSaved(const std::optional<std::string>& error);
  // The page's network log.
  void IENetworkLogAsked(bool bodies);
  void IENetworkLogSaved(const std::optional<std::string>& error);
  void IENetworkLogNotWritten(const std::string& reason);
  void IEConsoleLogAsked();
  void IEConsoleLogSaved(const std::optional<std::string>& error);
  void IEProcessTerminated(browser::Browser::PageEnd reason);
  void IEUnresponsive();
  void IE2ProcessTerminated(browser::Browser::PageEnd reason);
  // The start that the command line asked for: the options menu's new-window and script-error
  // options, then the address, opened as if typed into the address box and Go pressed.
  void ApplyStartOptions(const command_line::StartOptions& start);
  // A WebDriver session drives the window, or no longer does.
  void ShowAutomationBar(bool shown);
  // The run's cookies and site storage: their window, opened or brought up (Ctrl+Shift+K and
  // the page's context menu).
  void CookiesWindowShow();
  // Device emulation. The bar shown or hidden (Ctrl+Shift+M and the page's context menu).
  void DeviceBarToggle();
  void DeviceBarChange();
  void DeviceBarReload();
  // What pages are given from now on: the bar, the line, the view's place and the browser follow.
  void ApplyEmulation(const emulation::Settings& settings);
  const emulation::Settings& Emulation() const { return emulation_; }
  // The network's conditions changed: they are the run's, one link for every window, and the
  // other windows show them too.
  sigc::signal<void()> NetworkChanged;
  // Layout.
  void BtnCfgClick();
  void BtnWlcClick();
  void ToolBar2Resize();

 private:
  friend struct TF_WebTestAccess;

  // Building the window, bar by bar; BuildControls calls the others.
  void BuildControls();
  void BuildFrame();
  void FitStartPlace();
  void BuildImageList();
  void BuildCommandBar();
  void BuildAddressBar();
  void BuildScriptBar();
  void BuildCoolBar();
  void BuildViewArea();
  void BuildStatusBar();
  void BuildAutomationBar();
  void BuildDeviceBar();
  // The view fills the view area, or stands at the viewport's size in the scroller.
  void PlaceView();
  void BuildOptionsMenu();
  void WireHandlers();
  void OpenUrl(const std::string& url);
  // Runs the script that keeps the page from closing the window, once per document, if the
  // document's download asked for it and it has not run yet.
  void RunCloseGuard();

  Settings settings_;
  emulation::Settings emulation_;
  // The factory's cookies and site storage, or none.
  browser::SiteData* site_data_ = nullptr;
  // The shown document's close guard has yet to run (it waits on a blank page).
  bool close_guard_due_ = false;
  // Recovery after engine faults: which page was reloaded after losing its process.
  crash_recovery::ReloadRule crash_reloads_;
  // Public-address probe. The probe's changes of IpStage go through SetIpStage, which gives
  // each probe stage its own time-out; the hidden browser's navigations re-arm it.
  void SetIpStage(std::int32_t stage);
  void ArmProbeTimeout();
  void AskAddressService(std::int32_t stage, const std::string& url);
  void GiveBackTheProbesProcess();
  bool relayed_since_probe_ = false;  // a pop-up was handed to the hidden browser since
  sigc::connection give_back_;
  sigc::connection probe_timeout_;
  // What the probe came to, for IpPanel's tooltip.
  report_text::ProbeRecord probe_record_;
  bool automated_ = false;  // started for a WebDriver session
  void ProbeEnded(report_text::ProbeRecord::Source source, const std::string& address);
  void ShowProbeTip();
  void ShowTimeTip();
  void SetTimeTip(const browser::LoadTiming& timing);
  void ShowLinkTip();
};

// The main window, for the whole run.
extern TF_Web* F_Web;

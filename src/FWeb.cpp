#include "FWeb.h"

#include "ScriptGuard.h"
#include "browser/Guard.h"
#include "ui/Controls.h"
#include "ui/TypeAhead.h"

#include <glibmm/main.h>
#include <gtkmm/entry.h>

#include <exception>

TF_Web* F_Web = nullptr;

TF_Web::TF_Web(const Settings& settings, browser::BrowserFactory& factory)
    : settings_(settings), factory_(factory) {
  IE = factory.Create(nullptr);
  // FormCreate first: the engine loads the blank page while the controls are built. The
  // browsers' events all come from the main loop, after the handlers are connected below. A
  // failure is shown by the default error handler once the window is made, as the window
  // would be made anyway.
  std::exception_ptr failure;
  try {
    FormCreate();
  } catch (...) {
    failure = std::current_exception();
  }
  BuildControls();
  ui::AttachTypeAhead(CbbUrl);
  ui::AttachTypeAhead(CbbJs);
  WireHandlers();
  if (failure) browser::Guarded([&] { std::rethrow_exception(failure); });
}

TF_Web::~TF_Web() {
  if (F_Web == this) F_Web = nullptr;
  probe_timeout_.disconnect();
  hidden_browser_due_.disconnect();
}

browser::Browser* TF_Web::HiddenBrowser() {
  if (hidden_browser_tried_) return IE2.get();
  hidden_browser_tried_ = true;
  // Related to the visible browser: one web process for both.
  IE2 = factory_.Create(IE.get());
  ui::NameControl(IE2->Widget(), "IE2");
  // New windows' relay.
  IE2->BeforeNavigate2.connect(sigc::mem_fun(*this, &TF_Web::IE2BeforeNavigate2));
  // Public-address probe.
  IE2->DocumentComplete.connect(sigc::mem_fun(*this, &TF_Web::IE2DocumentComplete));
  // Recovery after engine faults.
  IE2->ProcessTerminated.connect(sigc::mem_fun(*this, &TF_Web::IE2ProcessTerminated));
  return IE2.get();
}

void TF_Web::HiddenBrowserDue(const browser::DispatchPtr& /*pDisp*/) {
  hidden_browser_due_.disconnect();
  // After the visible browser's handlers, from the main loop.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &TF_Web::StartHiddenBrowser),
                                   Glib::PRIORITY_DEFAULT);
}

void TF_Web::StartHiddenBrowser() {
  if (!hidden_blank_due_) return;
  hidden_blank_due_ = false;
  // The probe may have moved on without it (its first stage's wait ran out).
  if (IpStage != 1) return;
  browser::Browser* hidden = nullptr;
  browser::Guarded([&] { hidden = HiddenBrowser(); });
  if (!hidden) {
    // Nothing to ask the address services with; new windows are left to the engine.
    SetIpStage(0);
    return;
  }
  browser::Guarded([&] { hidden->Navigate("about:blank"); });
}

void TF_Web::WireHandlers() {
  // Navigation commands and address history.
  BtnGo.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnGoClick));
  // Before the entry's own handling, which takes Enter for itself.
  CbbUrl.get_entry()->signal_key_press_event().connect(sigc::mem_fun(*this, &TF_Web::CbbUrlKeyDown),
                                                       false);
  BtnBack.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnBackClick));
  BtnFward.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnFwardClick));
  BtnStop.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnStopClick));
  BtnRef.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnRefClick));
  BtnMain.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnMainClick));
  IE->CommandStateChange.connect(sigc::mem_fun(*this, &TF_Web::IECommandStateChange));
  CoolBar1.signal_button_press_event().connect(sigc::mem_fun(*this, &TF_Web::CoolBar1ButtonPress),
                                               false);
  // Page progress.
  IE->BeforeNavigate2.connect(sigc::mem_fun(*this, &TF_Web::IEBeforeNavigate2));
  IE->DownloadBegin.connect(sigc::mem_fun(*this, &TF_Web::IEDownloadBegin));
  IE->DownloadComplete.connect(sigc::mem_fun(*this, &TF_Web::IEDownloadComplete));
  IE->DocumentComplete.connect(sigc::mem_fun(*this, &TF_Web::IEDocumentComplete));
  IE->StatusTextChange.connect(sigc::mem_fun(*this, &TF_Web::IEStatusTextChange));
  // Script console.
  BtnExec.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnExecClick));
  // After the item's own handler, which flips the check mark.
  N4.signal_activate().connect(sigc::mem_fun(*this, &TF_Web::N4Click), true);
  // New windows and their relay (the hidden browser's handlers: HiddenBrowser).
  IE->NewWindow2.connect(sigc::mem_fun(*this, &TF_Web::IENewWindow2));
  // Public-address probe. FormCreate has started the first stage itself; its wait starts here.
  ArmProbeTimeout();
  // Recovery after engine faults.
  IE->ProcessTerminated.connect(sigc::mem_fun(*this, &TF_Web::IEProcessTerminated));
  IE->Unresponsive.connect(sigc::mem_fun(*this, &TF_Web::IEUnresponsive));
  // Layout.
  BtnCfg.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnCfgClick));
  BtnWlc.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnWlcClick));
  for (Gtk::Box* bar : {&ToolBar2, &ToolBar3}) {
    bar->signal_size_allocate().connect([this](Gtk::Allocation&) { ToolBar2Resize(); });
  }
}

void TF_Web::FormCreate() {
  IpStage = 0;
  OpenUrl("about:blank");
  IpStage = 1;
  // The hidden browser's blank page comes once the visible browser has completed its first.
  hidden_blank_due_ = true;
  hidden_browser_due_ =
      IE->DocumentComplete.connect(sigc::mem_fun(*this, &TF_Web::HiddenBrowserDue));
  maximize();
}

void TF_Web::OpenUrl(const std::string& url) {
  StartTime = Clock::now();
  // A script address runs in the page and begins no navigation: an address held before it
  // stays held.
  if (script_guard::IsScriptUrl(url)) {
    RunCloseGuard();
  } else {
    held_navigation_ = url;
  }
  IE->Navigate(url);
}

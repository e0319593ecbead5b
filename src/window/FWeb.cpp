#include "window/FWeb.h"

#include "browser/Guard.h"
#include "console/ScriptGuard.h"
#include "ui/CookieWindow.h"
#include "ui/TypeAhead.h"

#include <gtkmm/entry.h>

#include <exception>

TF_Web* F_Web = nullptr;

TF_Web::TF_Web(const Settings& settings, browser::BrowserFactory& factory)
    : form_create_failure_(StartBrowsers(factory)),
      settings_(settings),
      site_data_(factory.Sites()) {
  BuildControls();
  ui::AttachTypeAhead(CbbUrl);
  ui::AttachTypeAhead(CbbJs);
  WireHandlers();
  if (form_create_failure_) {
    browser::Guarded([&] { std::rethrow_exception(form_create_failure_); });
  }
}

TF_Web::~TF_Web() {
  if (F_Web == this) F_Web = nullptr;
  ui::CloseCookieWindowOf(this);
  probe_timeout_.disconnect();
  give_back_.disconnect();
  // In the order the members had them: the hidden browser, then IE, and then the widgets.
  IE2.reset();
  IE.reset();
}

std::exception_ptr TF_Web::StartBrowsers(browser::BrowserFactory& factory) {
  IE = factory.Create(nullptr);
  IE2 = factory.CreateHidden(IE.get());
  // The hidden browser's pages are the address services' and the pop-ups it relays: nobody is
  // there to answer them, nobody asked for a file from them, and nothing it loads may pass a
  // bad certificate.
  IE2->SetAttended(false);
  // FormCreate before the widgets: the engine starts the blank pages' web processes while the
  // window is built. The browsers' events all come from the main loop, after the handlers are
  // connected.
  try {
    FormCreate();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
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
  // Before the focus widget gets the key: the page must not take them for itself.
  signal_key_press_event().connect(sigc::mem_fun(*this, &TF_Web::FormKeyDown), false);
  IE->CommandStateChange.connect(sigc::mem_fun(*this, &TF_Web::IECommandStateChange));
  CoolBar1.signal_button_press_event().connect(sigc::mem_fun(*this, &TF_Web::CoolBar1ButtonPress),
                                               false);
  // Page progress.
  IE->BeforeNavigate2.connect(sigc::mem_fun(*this, &TF_Web::IEBeforeNavigate2));
  IE->DownloadBegin.connect(sigc::mem_fun(*this, &TF_Web::IEDownloadBegin));
  IE->DownloadComplete.connect(sigc::mem_fun(*this, &TF_Web::IEDownloadComplete));
  IE->DocumentComplete.connect(sigc::mem_fun(*this, &TF_Web::IEDocumentComplete));
  IE->StatusTextChange.connect(sigc::mem_fun(*this, &TF_Web::IEStatusTextChange));
  IE->ReportChanged.connect(sigc::mem_fun(*this, &TF_Web::IEReportChanged));
  IEReportChanged();
  ShowProbeTip();
  StatusBar1.Panel(TimePanel).TextChanged.connect(sigc::mem_fun(*this, &TF_Web::ShowTimeTip));
  // The timing and the frame tree are read when the tester looks at them, and follow the loads
  // while the pointer stays on their tip.
  for (const std::size_t panel : {TimePanel, FramesPanel}) {
    StatusBar1.Panel(panel).TipAsked.connect([this] {
      IE->SetReportTipOpen(true);
      IE->ReadReportTiming();
    });
    StatusBar1.Panel(panel).add_events(Gdk::LEAVE_NOTIFY_MASK);
    StatusBar1.Panel(panel).signal_leave_notify_event().connect([this](GdkEventCrossing*) {
      IE->SetReportTipOpen(false);
      return false;
    });
  }
  StatusBar1.Panel(LinkPanel).TextChanged.connect(sigc::mem_fun(*this, &TF_Web::ShowLinkTip));
  StatusBar1.Panel(LinkPanel).signal_size_allocate().connect(
      [this](Gtk::Allocation&) { ShowLinkTip(); });
  // Script console.
  BtnExec.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnExecClick));
  // After the item's own handler, which flips the check mark.
  N4.signal_activate().connect(sigc::mem_fun(*this, &TF_Web::N4Click), true);
  // New windows and their relay.
  IE->NewWindow2.connect(sigc::mem_fun(*this, &TF_Web::IENewWindow2));
  IE2->BeforeNavigate2.connect(sigc::mem_fun(*this, &TF_Web::IE2BeforeNavigate2));
  // Public-address probe.
  IE2->DocumentComplete.connect(sigc::mem_fun(*this, &TF_Web::IE2DocumentComplete));
  // FormCreate has started the first stage itself; its wait starts here.
  ArmProbeTimeout();
  // The page's picture.
  IE->PagePictureAsked.connect(sigc::mem_fun(*this, &TF_Web::IEPagePictureAsked));
  IE->ElementPictureAsked.connect(sigc::mem_fun(*this, &TF_Web::IEElementPictureAsked));
  // Device emulation.
  IE->DeviceBarAsked.connect(sigc::mem_fun(*this, &TF_Web::DeviceBarToggle));
  // The run's cookies and site storage.
  IE->CookiesAsked.connect(sigc::mem_fun(*this, &TF_Web::CookiesWindowShow));
  DeviceBar.Changed.connect(sigc::mem_fun(*this, &TF_Web::DeviceBarChange));
  DeviceBar.ReloadAsked.connect(sigc::mem_fun(*this, &TF_Web::DeviceBarReload));
  // The page's network log.
  IE->NetworkLogAsked.connect(sigc::mem_fun(*this, &TF_Web::IENetworkLogAsked));
  IE->NetworkLogNotWritten.connect(sigc::mem_fun(*this, &TF_Web::IENetworkLogNotWritten));
  IE->ConsoleLogAsked.connect(sigc::mem_fun(*this, &TF_Web::IEConsoleLogAsked));
  // Recovery after engine faults.
  IE->ProcessTerminated.connect(sigc::mem_fun(*this, &TF_Web::IEProcessTerminated));
  IE->Unresponsive.connect(sigc::mem_fun(*this, &TF_Web::IEUnresponsive));
  IE2->ProcessTerminated.connect(sigc::mem_fun(*this, &TF_Web::IE2ProcessTerminated));
  // Layout.
  BtnCfg.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnCfgClick));
  BtnWlc.signal_clicked().connect(sigc::mem_fun(*this, &TF_Web::BtnWlcClick));
  for (Gtk::Box* bar : {&ToolBar2, &ToolBar3}) {
    bar->signal_size_allocate().connect([this](Gtk::Allocation&) { ToolBar2Resize(); });
  }
}

void TF_Web::FormCreate() {
  IpStage = RelayStage;
  OpenUrl("about:blank");
  IpStage = BlankStage;
  probe_start_ = Clock::now();
  IE2->Navigate("about:blank");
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

// browser::Browser over one WebKitWebView: each engine signal moves the layer's state at once and
// posts the control's events (the load sequencer decides which a fact gives) to the delivery
// queue, which hands them to the window after the signal has returned, in order. The web-process
// extension (extension/PageExtension.cpp) reports the top document and its frames' loads.
//
// The spine: the view, the queue, the load sequencer, the signals several jobs share (in
// WebKitBrowserLoads.cpp, WebKitBrowserContextMenu.cpp, WebKitBrowserWindows.cpp) and the parts,
// each with its header, its state and its own signals: PageResources.h watches the resources and
// timing once for the report (ReportKeeper.h) and the network log (NetworkLogKeeper.h);
// WebKitBrowser<Job>.h for scripts, failures, prompts, downloads, recovery, instruments, emulation
// and the console.
#pragma once

#include "browser/Browser.h"
#include "browser/DeliveryQueue.h"
#include "browser/LoadSequencer.h"
#include "browser/webkit/BrowserCommons.h"
#include "browser/webkit/GObjectRef.h"
#include "browser/webkit/NetworkLogKeeper.h"
#include "browser/webkit/PageResources.h"
#include "browser/webkit/ReportKeeper.h"
#include "browser/webkit/ViewParts.h"
#include "browser/webkit/WebKitBrowserConsole.h"
#include "browser/webkit/WebKitBrowserDownloads.h"
#include "browser/webkit/WebKitBrowserEmulation.h"
#include "browser/webkit/WebKitBrowserFailures.h"
#include "browser/webkit/WebKitBrowserInstruments.h"
#include "browser/webkit/WebKitBrowserPrompts.h"
#include "browser/webkit/WebKitBrowserRecovery.h"
#include "browser/webkit/WebKitBrowserScripts.h"
#include "browser/webkit/WebKitDocument.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace browser::webkit {

class WebKitBrowser final : public Browser {
 public:
  // `related`: a view whose web process the new one shares, or none. `driven`: a view that the
  // layer's WebDriver session drives. `plain`: a hidden control's, unrelated, in the plain context
  // where there is one, with website data of its own in memory, which shares no cookie.
  WebKitBrowser(std::shared_ptr<BrowserCommons> layer, WebKitWebView* related, bool driven,
                bool plain = false);
  ~WebKitBrowser() override;

  Gtk::Widget& Widget() override;
  void GoBack() override;
  void GoForward() override;
  void GoHome() override;
  void Navigate(const std::string& url) override;
  void Refresh() override;
  void RefreshBypassingCache() override;
  void Stop() override;
  void LoadHtml(const std::string& html, const std::string& url) override;
  void TerminatePage() override;
  DispatchPtr Application() override { return application_; }
  DocumentPtr Document() override;
  bool Silent() const override { return scripts_.Silent(); }
  void SetSilent(bool silent) override { scripts_.SetSilent(silent); }
  void SetAttended(bool attended) override;
  void ShowInspector(bool shown) override { instruments_.ShowInspector(shown); }
  bool InspectorShown() const override { return instruments_.InspectorShown(); }
  void SavePagePicture(const std::string& path, SaveDone done) override;
  void SaveElementPicture(const std::string& path, SaveDone done) override;
  void SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) override;
  std::string NetworkLogName() const override { return network_log_->FileName(); }
  LoadReport Report() const override { return report_->Report(); }
  void ReadReportTiming() override { report_->TimingAsked(); }
  void SetReportTipOpen(bool open) override { report_->TipOpen(open); }
  void SaveConsoleLog(const std::string& path, SaveDone done) override;
  std::string ConsoleLogName() const override { return console_.FileName(); }
  void SetUserAgent(const std::string& user_agent) override { emulation_.SetUserAgent(user_agent); }
  void SetColorScheme(ColorScheme scheme) override { emulation_.SetColorScheme(scheme); }
  void SetLanguages(const std::vector<std::string>& languages) override;
  void SetHeldAtSize(bool held) override { emulation_.SetHeldAtSize(held); }
  void SetNetworkConditions(const NetworkConditions& conditions) override;

  WebKitWebView* View() const { return view_.get(); }
  // Loads an address that needs no fixing up (one the engine gave).
  void Load(const std::string& url);
  // Runs the code in the top-level document; `done` follows on the main thread.
  void RunScript(const std::string& code, ScriptDone done) { scripts_.Run(code, std::move(done)); }

  // Calls `action` on the queue's turn: a context-menu item chosen.
  void PostMenuChoice(void (WebKitBrowser::*action)());
  void RaiseNetworkLogAskedWithoutBodies() { RaiseNetworkLogAsked(false); }
  void RaiseNetworkLogAskedWithBodies() { RaiseNetworkLogAsked(true); }
  // The pages' network logs and console messages go into the layer's folder and file, if any.
  void WriteNetworkLogFiles() { network_log_->WriteFiles(); }
  void WriteConsoleFile() { console_.WriteInto(layer_->console_file); }

 private:
  // Engine signals, connected in the constructor.
  static gboolean ViewDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void ViewLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean ViewLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static GtkWidget* ViewCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void ViewClose(WebKitWebView* view, gpointer self);
  static void ViewMouseTargetChanged(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                                     gpointer self);
  static void HistoryChanged(WebKitBackForwardList* list, WebKitBackForwardListItem* added,
                             gpointer removed, gpointer self);
  static gboolean ExtensionMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean ViewContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self);
  // Raises the load sequencer's events in order on the queue's turn, while the browser is there.
  void Deliver(LoadEvents events);
  // Runs the engine's step of a load once the layer's blocked requests and, for a load that
  // goes to the network, its network's proxy settings hold for it (at once for a hidden
  // control), while the browser is there.
  void WhenRulesHold(std::function<void(WebKitWebView*)> step, bool networked = true);
  // A request of the page that the content blockers stopped, or its top-level document.
  void Blocked(const std::string& url, bool document);
  void Reported(const PageReport& report);
  GtkWidget* NewWindowRequested(const std::string& url);
  // The window the view is in, or none.
  Gtk::Window* Owner() const;

  std::shared_ptr<BrowserCommons> layer_;
  std::shared_ptr<WeakBrowser> link_ = std::make_shared<WeakBrowser>();
  std::shared_ptr<ApplicationDispatch> application_;
  OwnedView view_;
  GObjectRef<GCancellable> cancellable_;  // cancels the engine's calls still out when we go
  const bool hidden_;                     // a hidden control's: the real network, always
  // Before the prompts: it answers the program's proxy's logins, which are never shown.
  NetworkLink::Member network_;
  bool attended_ = true;
  unsigned steps_asked_ = 0;  // the engine's steps of loads asked for, and stops
  std::string started_uri_;   // of the top-level load under way
  int redirects_ = 0;         // of the top-level load under way

  DeliveryQueue queue_;
  // The document as of the latest event delivered, and as of the latest one posted.
  std::shared_ptr<const DocumentSnapshot> document_shown_;
  std::shared_ptr<const DocumentSnapshot> document_posted_;
  LoadSequencer loads_;
  std::string status_text_;

  // The parts, after what they are given: they go first, and let go of the view's signals.
  Scripts scripts_;
  Failures failures_;
  PromptBoxes prompts_;
  Downloads downloads_;
  Recovery recovery_;
  Emulation emulation_;
  Instruments instruments_;
  Console console_;
  // The page's resources and timing, and the parts that read them; made once the others are.
  std::unique_ptr<PageResources> resources_;
  std::unique_ptr<ReportKeeper> report_;
  std::unique_ptr<NetworkLogKeeper> network_log_;
};

}  // namespace browser::webkit

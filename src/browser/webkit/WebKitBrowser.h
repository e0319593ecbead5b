// browser::Browser over one WebKitWebView. Each engine signal moves the layer's state at once
// (the load sequencer decides which of the control's load events a fact gives) and posts the
// events to the delivery queue, which hands them to the window after the signal has returned, in
// the order they arose. The web-process extension (extension/PageExtension.cpp) reports the
// top-level document's snapshot and the loads of its frames as the engine's user messages.
//
// The class is the spine: the view, the queue, the load sequencer, the signals that several jobs
// share, and the parts. WebKitBrowser.cpp the construction and the plain operations;
// WebKitBrowserLoads.cpp navigation and the load's life; WebKitBrowserContextMenu.cpp the
// program's items in the page's context menu; WebKitBrowserWindows.cpp new windows;
// WebKitBrowserReport.cpp the load report; WebKitBrowserNetworkLog.cpp and
// WebKitBrowserNetworkLogFiles.cpp the network log and its files. A part has its header, its
// state and the signals it alone needs: WebKitBrowserScripts.h scripts and script errors;
// WebKitBrowserFailures.h failed loads and the program's own error pages; WebKitBrowserPrompts.h
// page dialogs and logins; WebKitBrowserDownloads.h file downloads; WebKitBrowserRecovery.h an
// unresponsive page and a web process gone; WebKitBrowserInstruments.h the inspector and the
// page's picture; WebKitBrowserEmulation.h what pages are given in place of the engine's
// defaults; WebKitBrowserConsole.h the pages' console log. BrowserCommons.h: what every view of the
// layer shares; ViewParts.h: what parts share.
#pragma once

#include "browser/Browser.h"
#include "browser/DeliveryQueue.h"
#include "browser/HarFile.h"
#include "browser/LoadSequencer.h"
#include "browser/NetworkLog.h"
#include "browser/PageReport.h"
#include "browser/ReportRecorder.h"
#include "browser/webkit/BrowserCommons.h"
#include "browser/webkit/GObjectRef.h"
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

#include <sigc++/connection.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser::webkit {

class WebKitBrowser final : public Browser {
 public:
  // `related`: a view whose web process the new one shares, or none. `driven`: a view that the
  // layer's WebDriver session drives. `plain`: in the layer's plain context where it has one
  // (then unrelated).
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
  void SaveElementPicture(const std::string& path, SaveDone done) override {
    instruments_.SaveElementPicture(path, std::move(done));
  }
  void SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) override;
  std::string NetworkLogName() const override;
  void SaveConsoleLog(const std::string& path, SaveDone done) override {
    console_.Save(path, done);
  }
  std::string ConsoleLogName() const override { return console_.FileName(); }
  LoadReport Report() const override { return report_.Report(); }
  void ReadReportTiming() override;
  void SetReportTipOpen(bool open) override;
  void SetUserAgent(const std::string& user_agent) override { emulation_.SetUserAgent(user_agent); }
  void SetColorScheme(ColorScheme scheme) override { emulation_.SetColorScheme(scheme); }
  void SetLanguages(const std::vector<std::string>& languages) override;
  void SetHeldAtSize(bool held) override { emulation_.SetHeldAtSize(held); }

  WebKitWebView* View() const { return view_.get(); }
  // Loads an address that needs no fixing up (one the engine gave).
  void Load(const std::string& url);
  // Runs the code in the top-level document; `done` follows on the main thread.
  void RunScript(const std::string& code, ScriptDone done) { scripts_.Run(code, std::move(done)); }

  // Calls `action` on the queue's turn: a context-menu item chosen.
  void PostMenuChoice(void (WebKitBrowser::*action)());
  // The network log's items of the page's context menu.
  void RaiseNetworkLogAskedWithoutBodies() { RaiseNetworkLogAsked(false); }
  void RaiseNetworkLogAskedWithBodies() { RaiseNetworkLogAsked(true); }
  // Each top-level page's network log goes into the layer's folder for them, if it has one.
  void WriteNetworkLogFiles() { log_files_ = layer_->network_log_folder.has_value(); }
  // The pages' console messages go into the layer's console file, if it has one.
  void WriteConsoleFile() { console_.WriteInto(layer_->console_file); }
  void RaiseConsoleLogAskedFromMenu() { RaiseConsoleLogAsked(); }
  void RaiseElementPictureAskedFromMenu() { RaiseElementPictureAsked(); }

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
  static void ViewResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                      WebKitURIRequest* request, gpointer self);
  static void ResourceFailed(WebKitWebResource* resource, GError* error, gpointer watch);
  static void ResourceFinished(WebKitWebResource* resource, gpointer watch);
  static void TimingAnswered(GObject* view, GAsyncResult* result, gpointer call);
  static void ViewResourceLogged(WebKitWebView* view, WebKitWebResource* resource,
                                 WebKitURIRequest* request, gpointer self);
  static void LoggedRequestSent(WebKitWebResource* resource, WebKitURIRequest* request,
                                WebKitURIResponse* redirect, gpointer watch);
  static void LoggedResponse(WebKitWebResource* resource, GParamSpec* property, gpointer watch);
  static void LoggedFailed(WebKitWebResource* resource, GError* error, gpointer watch);
  static void LoggedFinished(WebKitWebResource* resource, gpointer watch);
  static void LogTimingAnswered(GObject* view, GAsyncResult* result, gpointer call);
  // Raises what the load sequencer gave, in order, on the queue's turn, while the browser is
  // there.
  void Deliver(LoadEvents events);
  // The page report: the top-level load's facts for the recorder; ReportChanged follows on the
  // next idle turn, once however many changes came before it.
  void ReportLoadStarted(const std::string& url);
  void ReportRedirected(const std::string& url);
  void ReportCommitted();
  void ReportLoadFailed(const GError* error);
  void ReportLoadComplete();
  void ReportConsoleLine(const ConsoleReport& console);
  void ReportChangedSoon();
  struct ResourceWatch;
  void ResourceEnded(WebKitWebResource* resource, const ResourceWatch& watch);
  // Runs the timing script in the document shown, for the read the recorder asked for.
  void ReadTiming(std::optional<ReadTicket> ticket);
  void Reported(const PageReport& report);
  // The network log: the top-level load's steps (the error page standing in for a failed load
  // is no page of its own), the page's timing read into it, and its files.
  void LogLoadStarted(const std::string& url);
  void LogCommitted();
  void LogLoadComplete();
  struct LogWatch;
  void LogResourceStarted(WebKitWebResource* resource, WebKitURIRequest* request);
  // Reads the page's resource timing into the shown page's log, or into the log of a page that
  // is going while its document is still shown, then goes on with what the read was for.
  struct PendingLog;
  void ReadLogTiming(std::shared_ptr<PendingLog> pending);
  // Writes the page's log as a new file of the folder's, with the page's last timing when `read`
  // and it comes in time; a failure is said on standard error and, when `tell`, raised.
  void WriteLogFile(bool tell = true, bool read = true);
  void WritePendingLog(PendingLog& pending, bool tell = true);
  // The files still to write, written now: the control goes.
  void WriteNetworkLogsAtEnd();
  HarMaker Maker() const;
  GtkWidget* NewWindowRequested(const std::string& url);
  // The window the view is in, or none.
  Gtk::Window* Owner() const;

  std::shared_ptr<BrowserCommons> layer_;
  std::shared_ptr<WeakBrowser> link_ = std::make_shared<WeakBrowser>();
  std::shared_ptr<ApplicationDispatch> application_;
  OwnedView view_;
  GObjectRef<GCancellable> cancellable_;  // cancels the engine's calls still out when we go
  bool attended_ = true;
  std::string started_uri_;  // of the top-level load under way
  int redirects_ = 0;        // of the top-level load under way

  DeliveryQueue queue_;
  // The document as of the latest event delivered, and as of the latest one posted.
  std::shared_ptr<const DocumentSnapshot> document_shown_;
  std::shared_ptr<const DocumentSnapshot> document_posted_;
  LoadSequencer loads_;
  std::string status_text_;

  ReportRecorder report_;
  sigc::connection report_change_;

  NetworkLog network_log_;
  // The engine's resource of each of the log's resources, for their bodies.
  std::map<std::uint64_t, GObjectRef<WebKitWebResource>> log_resources_;
  std::uint64_t log_document_ = 0;  // counts the top-level loads begun and documents committed
  bool log_readable_ = false;       // the document shown is the log's page's
  std::optional<double> log_time_origin_;  // of the log's page's document, once read
  bool log_files_ = false;
  std::vector<std::weak_ptr<PendingLog>> pending_logs_;  // written at the latest when we go

  // The parts, after what they are given: they go first, and let go of the view's signals.
  Scripts scripts_;
  Failures failures_;
  PromptBoxes prompts_;
  Downloads downloads_;
  Recovery recovery_;
  Emulation emulation_;
  Instruments instruments_;
  Console console_;
};

}  // namespace browser::webkit

// browser::Browser over one WebKitWebView. The engine's signals are turned into the control's
// events here: each engine signal moves the layer's state at once (the load sequencer decides
// which of the control's load events a fact gives) and posts the events to the delivery queue,
// which hands them to the window after the signal has returned, in the order they arose. The
// layer's web-process extension (extension/PageExtension.cpp) reports the top-level document's
// snapshot and the loads of its frames as the engine's user messages, and while script errors
// are shown, the error script (script-errors.js) reports them through a script message handler.
//
// The class's jobs each have a file: WebKitBrowser.cpp the construction, the signals' wiring and
// the plain operations; WebKitBrowserLoads.cpp navigation and the load's life;
// WebKitBrowserFailures.cpp failed loads and the program's own pages; WebKitBrowserPrompts.cpp
// page dialogs and logins; WebKitBrowserScripts.cpp scripts and script errors;
// WebKitBrowserDownloads.cpp file downloads; WebKitBrowserReport.cpp the load report;
// WebKitBrowserNetworkLog.cpp the network log's recording, WebKitBrowserNetworkLogFiles.cpp its
// timing read and its files;
// WebKitBrowserRecovery.cpp an unresponsive page and a web process gone;
// WebKitBrowserInstruments.cpp the inspector and the page's picture; WebKitBrowserContextMenu.cpp
// the program's items in the page's context menu; WebKitBrowserWindows.cpp new windows;
// WebKitBrowserEmulation.cpp what pages are given in place of the engine's defaults.
#pragma once

#include "browser/Browser.h"
#include "browser/DeliveryQueue.h"
#include "browser/ErrorPage.h"
#include "browser/HarFile.h"
#include "browser/HostPrompts.h"
#include "browser/LoadFailure.h"
#include "browser/LoadSequencer.h"
#include "browser/NetworkLog.h"
#include "browser/PagePrompts.h"
#include "browser/PageReport.h"
#include "browser/ReportRecorder.h"
#include "browser/RunFolder.h"
#include "browser/webkit/AutomationSessions.h"
#include "browser/webkit/GObjectRef.h"
#include "browser/webkit/PopupWindows.h"
#include "browser/webkit/WebKitDocument.h"
#include "browser/webkit/WebKitSiteData.h"

#include <sigc++/connection.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser::webkit {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScript = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// What every browser of one factory shares.
struct BrowserCommons {
  std::string home_page;
  // Where the context keeps what pages store, for this run; it outlives the context.
  std::unique_ptr<RunFolder> run_folder;
  GObjectRef<WebKitWebContext> context;  // loads the layer's extension into its web processes
  // The hidden controls' own, without the time zone given to `context`; none when none was.
  GObjectRef<WebKitWebContext> plain_context;
  GObjectRef<WebKitSettings> settings;
  GObjectRef<WebKitSettings> unattended_settings;  // the same, without the web inspector
  std::string error_script;
  bool load_reports = true;  // the controls keep Report()
  bool network_logs = true;  // the controls keep a network log
  HarMaker har_maker;
  std::optional<std::filesystem::path> network_log_folder;
  Prompts prompts;
  std::shared_ptr<PopupWindows> popups = std::make_shared<PopupWindows>();
  // The cookies and site storage of `context`, which the visible controls use.
  std::unique_ptr<WebKitSiteData> site_data;
  // The context's WebDriver sessions, when it may be driven; goes before the context.
  std::unique_ptr<AutomationSessions> automation;
  // The toolkit's dark-theme preference as the desktop gave it, read before the first colour
  // scheme is set.
  std::optional<bool> desktop_prefers_dark;
};

// The settings that the layer's views start with; `inspector`: with the web inspector.
WebKitSettings* NewLayerSettings(bool inspector);
// The pages' languages, first choice first. The engine holds one list for all its contexts.
void SetPreferredLanguages(WebKitWebContext* context, const std::vector<std::string>& languages);

class WebKitBrowser final : public Browser {
 public:
  // `related`: a view whose web process the new one shares, or none. `driven`: a view that the
  // layer's WebDriver session drives. `plain`: a hidden control's, unrelated, in the layer's plain
  // context where it has one, with website data of its own in memory: none of the run's cookies
  // reach its requests, and nothing its pages store reaches the visible controls.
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
  bool Silent() const override { return silent_; }
  void SetSilent(bool silent) override;
  void SetAttended(bool attended) override;
  void ShowInspector(bool shown) override;
  bool InspectorShown() const override;
  void SavePagePicture(const std::string& path, SaveDone done) override;
  void SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) override;
  std::string NetworkLogName() const override;
  LoadReport Report() const override { return report_.Report(); }
  void ReadReportTiming() override;
  void SetReportTipOpen(bool open) override;
  void SetUserAgent(const std::string& user_agent) override;
  void SetColorScheme(ColorScheme scheme) override;
  void SetLanguages(const std::vector<std::string>& languages) override;
  void SetHeldAtSize(bool held) override;

  WebKitWebView* View() const { return view_.get(); }
  // Loads an address that needs no fixing up (one the engine gave).
  void Load(const std::string& url);
  // Runs the code in the top-level document; `done` follows on the main thread.
  void RunScript(const std::string& code, ScriptDone done);

  // The web context's download-started, for every download of the layer's views: responses
  // turned into downloads and links that ask to be saved alike. `layer` is the layer's.
  static void ContextDownloadStarted(WebKitWebContext* context, WebKitDownload* download,
                                     gpointer layer);
  // Calls `action` on the queue's turn: a context-menu item chosen.
  void PostMenuChoice(void (WebKitBrowser::*action)());
  // The network log's items of the page's context menu.
  void RaiseNetworkLogAskedWithoutBodies() { RaiseNetworkLogAsked(false); }
  void RaiseNetworkLogAskedWithBodies() { RaiseNetworkLogAsked(true); }
  // Each top-level page's network log goes into the layer's folder for them, if it has one.
  void WriteNetworkLogFiles() { log_files_ = layer_->network_log_folder.has_value(); }

 private:
  // Engine signals, connected in the constructor.
  static gboolean ViewDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void ViewLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean ViewLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static gboolean ViewLoadFailedWithTlsErrors(WebKitWebView* view, gchar* uri,
                                              GTlsCertificate* certificate,
                                              GTlsCertificateFlags errors, gpointer self);
  static GtkWidget* ViewCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void ViewClose(WebKitWebView* view, gpointer self);
  static gboolean ViewScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean ViewAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                   gpointer self);
  static void LoginCancelled(WebKitAuthenticationRequest* request, gpointer self);
  static void ViewMouseTargetChanged(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                                     gpointer self);
  static void ViewWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason, gpointer self);
  static void ViewResponsiveChanged(WebKitWebView* view, GParamSpec* property, gpointer self);
  static void PingAnswered(GObject* view, GAsyncResult* result, gpointer link);
  static void HistoryChanged(WebKitBackForwardList* list, WebKitBackForwardListItem* added,
                             gpointer removed, gpointer self);
  static gboolean ExtensionMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void PageMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                          gpointer self);
  static void ScriptFinished(GObject* view, GAsyncResult* result, gpointer call);
  static gboolean ViewContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self);
  static void PictureTaken(GObject* view, GAsyncResult* result, gpointer call);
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
  // Shows the response, or makes it a download: an attachment, or a type the view cannot show.
  void DecideResponse(WebKitResponsePolicyDecision* decision);
  void DownloadStarted(WebKitDownload* download);
  void OfferDownload(const DownloadPtr& download);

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
  void ScriptErrorReported(const ScriptErrorReport& report);
  GtkWidget* NewWindowRequested(const std::string& url);
  void ShowScriptError(const ScriptError& error);
  // Loads the layer's error page for the failure, standing in for the document that failed.
  void ShowErrorPage(LoadFailure failure, GObjectRef<GTlsCertificate> certificate);
  // A button of the error page shown was pressed.
  void ErrorPageActed(const ErrorPageAction& action);
  // A load whose page the engine took without an error: one to a blocked port (the engine
  // shows a blank page), or one with a bad certificate in a control that accepts none.
  std::optional<LoadFailure> FailureOfCommitted(const std::string& uri);
  bool ShowPageDialog(WebKitScriptDialog* dialog);
  // Asks the user for the server's login, or goes on without one where no box is shown.
  void ShowLogin(WebKitAuthenticationRequest* request);
  // Closes the page's open dialogs and login boxes unanswered: the user has asked the view for
  // something else, which the page would hold up while it waits. The loads that wait for a
  // login are cancelled.
  void DismissPrompts();
  // The window the view is in, or none.
  Gtk::Window* Owner() const;
  // Asks the page for an answer; one that does not come in time makes it unresponsive.
  void CheckResponsive();
  void PageUnresponsive();

  std::shared_ptr<BrowserCommons> layer_;
  std::shared_ptr<WeakBrowser> link_ = std::make_shared<WeakBrowser>();
  std::shared_ptr<ApplicationDispatch> application_;
  GObjectRef<WebKitWebView> view_;
  GObjectRef<GCancellable> cancellable_;  // cancels the script runs still out when we go
  bool silent_ = true;
  UserScript error_script_;  // the error script for every frame, in use while not silent

  bool attended_ = true;
  // The view's own settings, made once it is emulated: the layer's are every view's.
  GObjectRef<WebKitSettings> own_settings_;
  WebKitSettings* AttendedSettings() const;
  // The view's own settings, made now if need be and given to the view while it is attended;
  // `change` sets them.
  void ChangeOwnSettings(const std::function<void(WebKitSettings*)>& change);
  // Held at a size: drawn without compositing. Set once the view's first load has ended.
  void ApplyHeldAtSize();
  bool held_at_size_ = false;
  bool first_load_ended_ = false;
  gulong held_load_watch_ = 0;
  bool inspector_opened_ = false;  // the inspector has been shown once
  int response_downloads_ = 0;     // responses made downloads whose download has not started yet
  PagePrompts prompts_;
  class HeldLogin;

  // Failed loads. The certificate that the engine refused, from its report until the failure
  // that follows; what the error page shown acts on; a failure whose page is loaded once the
  // load that stands for it has ended.
  struct RefusedCertificate {
    std::string uri;
    GObjectRef<GTlsCertificate> certificate;
    GTlsCertificateFlags errors{};
  };
  std::optional<RefusedCertificate> refused_certificate_;
  struct ShownErrorPage {
    std::string token;
    std::string url;
    GObjectRef<GTlsCertificate> certificate;  // to accept on "continue", for certificates only
  };
  std::optional<ShownErrorPage> error_page_;
  bool error_page_loading_ = false;
  std::optional<LoadFailure> failure_at_finish_;
  std::string started_uri_;  // of the top-level load under way
  int redirects_ = 0;        // of the top-level load under way

  DeliveryQueue queue_;
  // The document as of the latest event delivered, and as of the latest one posted.
  std::shared_ptr<const DocumentSnapshot> document_shown_;
  std::shared_ptr<const DocumentSnapshot> document_posted_;
  LoadSequencer loads_;
  int scripts_running_ = 0;
  std::string status_text_;
  bool unresponsive_ = false;  // Unresponsive raised, and the page has not answered since
  bool ping_out_ = false;      // CheckResponsive's question has not been answered yet
  sigc::connection ping_timeout_;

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
};

}  // namespace browser::webkit

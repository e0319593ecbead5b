// browser::Browser over one WebKitWebView. The engine's signals are turned into the control's
// events here; the layer's web-process extension (extension/PageExtension.cpp) reports the
// top-level document's snapshot and the loads of its frames as the engine's user messages,
// and while script errors are shown, the error script (script-errors.js) reports them through
// a script message handler.
#pragma once

#include "browser/Browser.h"
#include "browser/webkit/GObjectRef.h"
#include "browser/webkit/PopupWindows.h"
#include "browser/webkit/WebKitDocument.h"

#include <sigc++/connection.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace browser::webkit {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScript = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// What every browser of one factory shares.
struct Layer {
  std::string home_page;
  GObjectRef<WebKitWebContext> context;  // loads the layer's extension into its web processes
  GObjectRef<WebKitSettings> settings;
  std::string error_script;
  std::shared_ptr<PopupWindows> popups = std::make_shared<PopupWindows>();
};

// One report of the extension or the error script, read out of its message.
struct PageReport {
  std::string kind;  // "parsed", "load", "error", or "page" (the page made in a web process)
  bool top = false;
  // Of the top-level document.
  std::string doc;
  std::string url;
  std::string title;
  std::optional<std::string> body;  // left out while unchanged since the last report
  bool is_html = true;
  bool has_body = false;
  std::int64_t frames = 0;
  // Of a frame's load: the top-level document's frame count (doc names that document).
  std::optional<std::int64_t> top_frames;
  // Of an error report.
  std::string message;
  std::string source;
  std::int64_t line = 0;
};

class WebKitBrowser final : public Browser {
 public:
  // `related`: a view whose web process the new one shares, or none.
  WebKitBrowser(std::shared_ptr<Layer> layer, WebKitWebView* related);
  ~WebKitBrowser() override;

  Gtk::Widget& Widget() override;
  void GoBack() override;
  void GoForward() override;
  void GoHome() override;
  void Navigate(const std::string& url) override;
  void Refresh() override;
  void Stop() override;
  void LoadHtml(const std::string& html, const std::string& url) override;
  void TerminatePage() override;
  DispatchPtr Application() override { return application_; }
  DocumentPtr Document() override;
  bool Silent() const override { return silent_; }
  void SetSilent(bool silent) override;

  WebKitWebView* View() const { return view_.get(); }
  // Loads an address that needs no fixing up (one the engine gave).
  void Load(const std::string& url);
  // Runs the code in the top-level document; `done` follows on the main thread.
  void RunScript(const std::string& code, ScriptDone done);

 private:
  // Engine signals, connected in the constructor.
  static gboolean ViewDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void ViewLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean ViewLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static GtkWidget* ViewCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean ViewScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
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

  // Runs `step` now, or after the step that is running: every event's handlers run to their
  // end before the next event is delivered, even when a handler runs a nested main loop (a
  // modal box). A step reads what it needs from the engine when the signal comes.
  void Post(std::function<void()> step);

  void PageMade();
  void LoadStarted();
  void LoadCommitted(const std::string& uri);
  void LoadFailed(const std::string& uri, bool engine_shows_error_page);
  void LoadFinished();
  void PageReported(const PageReport& report);
  void TopReported(const PageReport& report);
  void ScriptErrorReported(const PageReport& report);
  GtkWidget* NewWindowRequested(const std::string& url);
  void CloseDownload();
  void ShowScriptError(const std::string& message, const std::string& source, std::int64_t line);
  void RetireDocument();
  // Asks the page for an answer; one that does not come in time makes it unresponsive.
  void CheckResponsive();
  void PageUnresponsive();

  std::shared_ptr<Layer> layer_;
  std::shared_ptr<ViewLink> link_ = std::make_shared<ViewLink>();
  std::shared_ptr<ApplicationDispatch> application_;
  GObjectRef<WebKitWebView> view_;
  GObjectRef<GCancellable> cancellable_;  // cancels the script runs still out when we go
  bool silent_ = true;
  UserScript error_script_;  // the error script for every frame, in use while not silent

  std::deque<std::function<void()>> steps_;
  bool delivering_ = false;

  // The load in progress and the document it shows.
  bool download_open_ = false;        // DownloadBegin raised, its DownloadComplete not yet
  bool committed_ = false;            // the current load has committed its document
  bool error_page_expected_ = false;  // a load failed and the engine's error page follows
  bool error_page_load_ = false;      // the current load is that error page
  std::string failed_uri_;
  std::shared_ptr<DocState> document_;
  std::deque<std::string> retired_documents_;  // the last few; their reports are late
  int scripts_running_ = 0;
  // An address this browser was asked to load, until its load has begun. The engine may
  // replace the page's web process without a word (and reload on its own what the page
  // showed): a load that was on its way then never begins, and is asked for again, once.
  struct AskedLoad {
    std::string url;
    bool decided = false;  // the engine was let go on with it
    bool retried = false;
  };
  std::optional<AskedLoad> asked_;
  std::string status_text_;
  bool unresponsive_ = false;  // Unresponsive raised, and the page has not answered since
  bool ping_out_ = false;      // CheckResponsive's question has not been answered yet
  sigc::connection ping_timeout_;
};

}  // namespace browser::webkit

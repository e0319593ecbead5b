#include "browser/webkit/WebKitBrowser.h"

#include "browser/Guard.h"
#include "browser/UrlFixup.h"
#include "browser/webkit/PageReports.h"
#include "ui/MessageBox.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <regex>
#include <utility>

namespace browser::webkit {
namespace {

// The error script's message channel, and the script world it runs in: a world of its own, so
// that pages can neither see it nor speak on its channel.
constexpr const char* kChannel = "keshie";
constexpr const char* kWorld = "keshie";
constexpr std::size_t kRetiredKept = 8;
// How long a page may take to answer before it counts as unresponsive (the engine's own
// measure).
constexpr unsigned kAnswerTimeoutMs = 3000;

// The engine loads its own error page for every failed load but these (WebKitWebView's
// default load-failed handler).
bool EngineShowsErrorPage(const GError* error) {
  return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
         !g_error_matches(error, WEBKIT_POLICY_ERROR,
                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
         !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

GObjectRef<JSCValue> Property(JSCValue* object, const char* name) {
  return GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property(object, name));
}

bool IsSet(const GObjectRef<JSCValue>& value) {
  return value && !jsc_value_is_undefined(value.get()) && !jsc_value_is_null(value.get());
}

std::string Text(JSCValue* object, const char* name) {
  const auto value = Property(object, name);
  if (!IsSet(value)) return {};
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value.get()), &g_free);
  return text ? text.get() : "";
}

std::optional<std::int64_t> Number(JSCValue* object, const char* name) {
  const auto value = Property(object, name);
  if (!IsSet(value) || !jsc_value_is_number(value.get())) return std::nullopt;
  return static_cast<std::int64_t>(jsc_value_to_double(value.get()));
}

// An error report of the error script.
std::optional<PageReport> ReadErrorReport(JSCValue* message) {
  if (!message || !jsc_value_is_object(message)) return std::nullopt;
  PageReport report;
  report.kind = Text(message, "kind");
  if (report.kind != "error") return std::nullopt;
  const auto path = Property(message, "path");
  report.top = IsSet(path) && Number(path.get(), "length").value_or(0) == 0;
  report.message = Text(message, "message");
  report.source = Text(message, "source");
  report.line = Number(message, "line").value_or(0);
  return report;
}

// A report of the layer's extension; none for a message that is not one.
std::optional<PageReport> ReadExtensionReport(WebKitUserMessage* message) {
  const std::string_view name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters) return std::nullopt;
  PageReport report;
  if (name == reports::kParsed || name == reports::kLoad) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE(reports::kDocumentForm))) {
      return std::nullopt;
    }
    const char* doc = nullptr;
    const char* url = nullptr;
    const char* title = nullptr;
    gboolean is_html = FALSE;
    gboolean has_body = FALSE;
    gint64 frames = 0;
    const char* body = nullptr;
    g_variant_get(parameters, "(&s&s&sbbxm&s)", &doc, &url, &title, &is_html, &has_body, &frames,
                  &body);
    report.kind = name == reports::kParsed ? "parsed" : "load";
    report.top = true;
    report.doc = doc;
    report.url = url;
    report.title = title;
    report.is_html = is_html;
    report.has_body = has_body;
    report.frames = frames;
    if (body) report.body = body;
    return report;
  }
  if (name == reports::kPageMade) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE(reports::kPageForm))) return std::nullopt;
    report.kind = "page";
    return report;
  }
  if (name == reports::kFrameLoad) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE(reports::kFrameForm))) {
      return std::nullopt;
    }
    const char* doc = nullptr;
    gint64 frames = 0;
    g_variant_get(parameters, "(&sx)", &doc, &frames);
    report.kind = "load";
    report.doc = doc;
    report.top_frames = frames;
    return report;
  }
  return std::nullopt;
}

// The engine words a failed run as "<source>:<line>[:<column>]: <message>".
struct EngineScriptError {
  std::string message;
  std::string source;
  std::int64_t line = 0;
};

EngineScriptError SplitEngineMessage(const std::string& text) {
  static const std::regex form(R"(^([\s\S]*?):(\d+)(?::\d+)?: ([\s\S]*)$)");
  std::smatch parts;
  if (std::regex_match(text, parts, form)) {
    return {parts[3].str(), parts[1].str(), std::stoll(parts[2].str())};
  }
  return {text, "", 0};
}

struct ScriptCall {
  std::shared_ptr<ViewLink> link;
  ScriptDone done;
};

constexpr const char* kViewGone = "浏览器已关闭，脚本未能运行完毕。";

}  // namespace

WebKitBrowser::WebKitBrowser(std::shared_ptr<Layer> layer, WebKitWebView* related)
    : layer_(std::move(layer)),
      application_(std::make_shared<ApplicationDispatch>(link_)),
      cancellable_(GObjectRef<GCancellable>::Adopt(g_cancellable_new())) {
  link_->browser = this;

  // A content manager per view, also for related views: the error script's reports must name
  // the view they come from, and a message carries no view. A related view shares the web
  // context of the view it is related to.
  auto manager = GObjectRef<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  gpointer object =
      related
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                         layer_->settings.get(), "user-content-manager", manager.get(), nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", layer_->context.get(), "settings",
                         layer_->settings.get(), "user-content-manager", manager.get(), nullptr);
  view_ = GObjectRef<WebKitWebView>::Share(WEBKIT_WEB_VIEW(object));

  // The error script runs while script errors are shown (SetSilent).
  error_script_ = UserScript(webkit_user_script_new_for_world(
      layer_->error_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr));
  const std::string message_signal = std::string("script-message-received::") + kChannel;
  g_signal_connect(manager.get(), message_signal.c_str(), G_CALLBACK(&WebKitBrowser::PageMessage),
                   this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager.get(), kChannel,
                                                                       kWorld);

  WebKitWebView* view = view_.get();
  g_signal_connect(view, "user-message-received", G_CALLBACK(&WebKitBrowser::ExtensionMessage),
                   this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&WebKitBrowser::ViewDecidePolicy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WebKitBrowser::ViewLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&WebKitBrowser::ViewLoadFailed), this);
  g_signal_connect(view, "create", G_CALLBACK(&WebKitBrowser::ViewCreate), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(&WebKitBrowser::ViewScriptDialog), this);
  g_signal_connect(view, "mouse-target-changed", G_CALLBACK(&WebKitBrowser::ViewMouseTargetChanged),
                   this);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(&WebKitBrowser::ViewWebProcessTerminated), this);
  g_signal_connect(view, "notify::is-web-process-responsive",
                   G_CALLBACK(&WebKitBrowser::ViewResponsiveChanged), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                   G_CALLBACK(&WebKitBrowser::HistoryChanged), this);
}

WebKitBrowser::~WebKitBrowser() {
  link_->browser = nullptr;
  ping_timeout_.disconnect();
  WebKitWebView* view = view_.get();
  g_signal_handlers_disconnect_by_data(view, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), this);
  g_cancellable_cancel(cancellable_.get());
  // Out of its window now; the last reference goes with view_.
  gtk_widget_destroy(GTK_WIDGET(view));
}

Gtk::Widget& WebKitBrowser::Widget() {
  return *Glib::wrap(GTK_WIDGET(view_.get()));
}

void WebKitBrowser::GoBack() {
  if (!webkit_web_view_can_go_back(view_.get())) throw Error("历史记录中没有上一页。");
  asked_.reset();
  webkit_web_view_go_back(view_.get());
}

void WebKitBrowser::GoForward() {
  if (!webkit_web_view_can_go_forward(view_.get())) throw Error("历史记录中没有下一页。");
  asked_.reset();
  webkit_web_view_go_forward(view_.get());
}

void WebKitBrowser::GoHome() {
  Navigate(layer_->home_page);
}

void WebKitBrowser::Navigate(const std::string& url) {
  // A script address runs its code in the page shown, as a link to it would. Loaded instead,
  // such addresses leave the engine with navigations that never end, after which the next
  // address opened may never start loading.
  if (const auto code = ScriptUrlCode(url)) {
    RunScript(*code, [](const std::optional<std::string>&) {});
    return;
  }
  if (const auto address = FixupUrl(url)) Load(*address);
}

void WebKitBrowser::Refresh() {
  asked_.reset();
  webkit_web_view_reload(view_.get());
}

void WebKitBrowser::Stop() {
  webkit_web_view_stop_loading(view_.get());
  // The engine checks whether the page still answers on some calls, but not on this one: a
  // page that is busy in a script would never end its load, so it is asked here.
  CheckResponsive();
}

void WebKitBrowser::SetSilent(bool silent) {
  if (silent == silent_) return;
  silent_ = silent;
  // For the documents that start from now on, and the top-level document shown; frames
  // already shown keep what they had. Errors that come while silent are not shown.
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_.get());
  if (silent) {
    webkit_user_content_manager_remove_script(manager, error_script_.get());
  } else {
    webkit_user_content_manager_add_script(manager, error_script_.get());
    webkit_web_view_evaluate_javascript(view_.get(), layer_->error_script.c_str(), -1, kWorld,
                                        nullptr, cancellable_.get(), nullptr, nullptr);
  }
}

void WebKitBrowser::CheckResponsive() {
  if (ping_out_) return;
  ping_out_ = true;
  ping_timeout_ = Glib::signal_timeout().connect(
      [this] {
        ping_timeout_ = {};
        Guarded([&] { PageUnresponsive(); });
        return false;
      },
      kAnswerTimeoutMs);
  auto link = std::make_unique<std::shared_ptr<ViewLink>>(link_);
  // In the layer's own world: the page can neither see nor hold up the question.
  webkit_web_view_evaluate_javascript(view_.get(), "0", -1, kWorld, nullptr, cancellable_.get(),
                                      &WebKitBrowser::PingAnswered, link.release());
}

void WebKitBrowser::PingAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<ViewLink>> link(static_cast<std::shared_ptr<ViewLink>*>(data));
  GError* error = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  WebKitBrowser* browser = (*link)->browser;
  if (!browser) return;
  // An answer, or the end of the page's process: either way nothing waits any more.
  browser->ping_out_ = false;
  browser->ping_timeout_.disconnect();
  browser->unresponsive_ = false;
}

void WebKitBrowser::PageUnresponsive() {
  if (unresponsive_) return;
  unresponsive_ = true;
  Post([this] { RaiseUnresponsive(); });
}

void WebKitBrowser::LoadHtml(const std::string& html, const std::string& url) {
  // The page stands in for the one at `url`: the address box and a refresh keep to that page.
  // The engine shows it as it shows its own error pages (as about:blank), so the document is
  // read the same way: with the address it stands for.
  asked_.reset();
  error_page_expected_ = true;
  failed_uri_ = url;
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(),
                                      url.empty() ? "about:blank" : url.c_str(), nullptr);
}

void WebKitBrowser::TerminatePage() {
  webkit_web_view_terminate_web_process(view_.get());
}

DocumentPtr WebKitBrowser::Document() {
  if (!document_) return nullptr;
  return MakeDocument(document_, link_);
}

void WebKitBrowser::Load(const std::string& url) {
  asked_ = AskedLoad{url};
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebKitBrowser::RunScript(const std::string& code, ScriptDone done) {
  auto call = std::make_unique<ScriptCall>(ScriptCall{link_, std::move(done)});
  ++scripts_running_;
  webkit_web_view_evaluate_javascript(view_.get(), code.data(), static_cast<gssize>(code.size()),
                                      nullptr, nullptr, cancellable_.get(),
                                      &WebKitBrowser::ScriptFinished, call.release());
}

void WebKitBrowser::Post(std::function<void()> step) {
  steps_.push_back(std::move(step));
  if (delivering_) return;
  const auto link = link_;  // a handler may destroy this browser
  delivering_ = true;
  while (!steps_.empty()) {
    auto next = std::move(steps_.front());
    steps_.pop_front();
    Guarded(next);
    if (!link->browser) return;
  }
  delivering_ = false;
}

// Engine signals. Each reads what it needs now and posts the rest as a step.

gboolean WebKitBrowser::ViewDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
  // New-window requests go on to `create`; responses are the engine's (it downloads what it
  // cannot show).
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* browser = static_cast<WebKitBrowser*>(self);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Held, so that the decision can wait for a step that is queued.
  auto held = GObjectRef<WebKitPolicyDecision>::Share(decision);
  Guarded([&] {
    browser->Post([browser, held, url = std::string(uri ? uri : "")] {
      const auto link = browser->link_;
      const bool cancel = browser->RaiseBeforeNavigate2(url);
      if (link->browser && browser->asked_ && browser->asked_->url == url) {
        if (cancel) {
          browser->asked_.reset();
        } else {
          browser->asked_->decided = true;
        }
      }
      if (cancel) {
        webkit_policy_decision_ignore(held.get());
      } else {
        webkit_policy_decision_use(held.get());
      }
    });
  });
  return TRUE;
}

void WebKitBrowser::ViewLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        browser->Post([browser] { browser->LoadStarted(); });
        break;
      case WEBKIT_LOAD_COMMITTED: {
        const char* uri = webkit_web_view_get_uri(view);
        browser->Post(
            [browser, uri = std::string(uri ? uri : "")] { browser->LoadCommitted(uri); });
        break;
      }
      case WEBKIT_LOAD_FINISHED:
        browser->Post([browser] { browser->LoadFinished(); });
        break;
      case WEBKIT_LOAD_REDIRECTED:
        break;
    }
  });
}

gboolean WebKitBrowser::ViewLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                       gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    browser->Post(
        [browser, uri = std::string(uri ? uri : ""), shows_page = EngineShowsErrorPage(error)] {
          browser->LoadFailed(uri, shows_page);
        });
  });
  return FALSE;  // the engine shows its error page
}

GtkWidget* WebKitBrowser::ViewCreate(WebKitWebView*, WebKitNavigationAction* action,
                                     gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string url = uri && *uri ? uri : "about:blank";
  GtkWidget* created = nullptr;
  // The engine wants the answer now, so this cannot wait in the queue: inside a nested main
  // loop of a handler it is delivered at once.
  const auto run = [&] { created = browser->NewWindowRequested(url); };
  Guarded([&] {
    if (browser->delivering_) {
      run();
    } else {
      browser->Post(run);
    }
  });
  return created;
}

gboolean WebKitBrowser::ViewScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         gpointer self) {
  if (!static_cast<WebKitBrowser*>(self)->silent_) return FALSE;  // the engine's own dialog
  // Answered at once: alert returns, confirm gives false, prompt null; leaving a page is
  // never held up.
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  }
  return TRUE;
}

void WebKitBrowser::ViewMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                           gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const char* link = webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  Guarded([&] {
    browser->Post([browser, text = std::string(link ? link : "")] {
      if (text == browser->status_text_) return;
      browser->status_text_ = text;
      browser->RaiseStatusTextChange(text);
    });
  });
}

void WebKitBrowser::ViewWebProcessTerminated(WebKitWebView*,
                                             WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const PageEnd end = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API       ? PageEnd::Terminated
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageEnd::OutOfMemory
                                                                           : PageEnd::Crashed;
  // The page is gone with its process; whatever was loading has ended.
  Guarded([&] {
    browser->Post([browser, end] {
      const auto link = browser->link_;
      browser->asked_.reset();  // what comes now is the program's to decide
      browser->error_page_expected_ = false;
      browser->unresponsive_ = false;
      browser->CloseDownload();
      if (link->browser) browser->RaiseProcessTerminated(end);
    });
  });
}

void WebKitBrowser::ViewResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  // Only the change to unresponsive is an event; the engine's own timer decides it.
  auto* browser = static_cast<WebKitBrowser*>(self);
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    browser->unresponsive_ = false;
    return;
  }
  Guarded([&] { browser->PageUnresponsive(); });
}

void WebKitBrowser::HistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                   gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const bool back = webkit_web_view_can_go_back(browser->view_.get());
  const bool forward = webkit_web_view_can_go_forward(browser->view_.get());
  Guarded([&] {
    browser->Post([browser, back, forward] {
      const auto link = browser->link_;
      browser->RaiseCommandStateChange(CSC_NAVIGATEBACK, back);
      if (link->browser) browser->RaiseCommandStateChange(CSC_NAVIGATEFORWARD, forward);
    });
  });
}

gboolean WebKitBrowser::ExtensionMessage(WebKitWebView*, WebKitUserMessage* message,
                                         gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  bool ours = false;
  Guarded([&] {
    auto report = ReadExtensionReport(message);
    if (!report) return;
    ours = true;
    browser->Post([browser, report = std::move(*report)] { browser->PageReported(report); });
  });
  return ours;
}

void WebKitBrowser::PageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    auto report = ReadErrorReport(webkit_javascript_result_get_js_value(result));
    if (!report) return;
    browser->Post([browser, report = std::move(*report)] { browser->PageReported(report); });
  });
}

void WebKitBrowser::ScriptFinished(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
  GError* error = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  std::optional<std::string> failure;
  if (error) {
    // A node, a function or a promise cannot be passed back, but the script has run.
    if (!g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT)) {
      failure =
          g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? kViewGone : error->message;
    }
    g_error_free(error);
  }
  WebKitBrowser* browser = call->link->browser;
  if (!browser) {
    Guarded([&] { call->done(std::string(kViewGone)); });
    return;
  }
  Guarded([&] {
    browser->Post([browser, failure, done = std::move(call->done)] {
      --browser->scripts_running_;
      if (failure && !browser->silent_) {
        const auto parts = SplitEngineMessage(*failure);
        browser->ShowScriptError(
            parts.message,
            parts.source.empty() && browser->document_ ? browser->document_->url : parts.source,
            parts.line);
      }
      done(failure);
    });
  });
}

// Steps.

void WebKitBrowser::PageMade() {
  if (!asked_ || !asked_->decided || asked_->retried) return;
  // The process the load was going to has gone, and the load with it.
  const std::string url = asked_->url;
  Load(url);
  asked_->retried = true;
}

void WebKitBrowser::LoadStarted() {
  if (asked_ && asked_->decided) asked_.reset();
  committed_ = false;
  if (error_page_expected_) {
    // The engine's page for the load that failed: it completes that load's download.
    error_page_expected_ = false;
    error_page_load_ = true;
    if (download_open_) return;
  } else {
    error_page_load_ = false;
  }
  const auto link = link_;
  CloseDownload();  // a load that another one replaced before it ended
  if (!link->browser) return;
  download_open_ = true;
  RaiseDownloadBegin();
}

void WebKitBrowser::LoadCommitted(const std::string& uri) {
  committed_ = true;
  RetireDocument();
  document_ = std::make_shared<DocState>();
  if (error_page_load_) {
    document_->url = failed_uri_;
    document_->is_error_page = true;
  } else {
    document_->url = uri;
  }
}

void WebKitBrowser::LoadFailed(const std::string& uri, bool engine_shows_error_page) {
  if (asked_ && asked_->decided) asked_.reset();
  if (!engine_shows_error_page) return;
  error_page_expected_ = true;
  failed_uri_ = uri;
}

void WebKitBrowser::LoadFinished() {
  if (error_page_expected_) return;  // the error page's own load follows
  CloseDownload();
}

void WebKitBrowser::PageReported(const PageReport& report) {
  if (report.kind == "page") {
    PageMade();
    return;
  }
  if (report.kind == "error") {
    ScriptErrorReported(report);
    return;
  }
  if (report.top) {
    TopReported(report);
    return;
  }
  if (std::ranges::find(retired_documents_, report.doc) != retired_documents_.end()) return;
  if (document_ && report.top_frames) document_->frames = *report.top_frames;
  // Reports that come while a new load has not committed are of the document it replaces.
  if (download_open_ && !committed_) return;
  if (report.kind == "load") RaiseDocumentComplete(std::make_shared<FrameDispatch>());
}

void WebKitBrowser::TopReported(const PageReport& report) {
  if (std::ranges::find(retired_documents_, report.doc) != retired_documents_.end()) return;
  if (!document_) {
    document_ = std::make_shared<DocState>();
  } else if (!document_->id.empty() && document_->id != report.doc) {
    // A new document without a load of its own (document.open).
    RetireDocument();
    document_ = std::make_shared<DocState>();
  }
  DocState& state = *document_;
  state.id = report.doc;
  if (!state.is_error_page) state.url = report.url;
  state.title = report.title;
  state.is_html = report.is_html;
  state.frames = report.frames;
  state.has_body = report.has_body;
  if (!report.has_body) {
    state.body.clear();
  } else if (report.body) {
    state.body = *report.body;
  }

  if (download_open_ && !committed_) return;
  const auto link = link_;
  // Parsed: the title and the frame elements are known.
  CloseDownload();
  if (!link->browser || report.kind != "load" || state.completed) return;
  state.completed = true;
  RaiseDocumentComplete(application_);
}

void WebKitBrowser::ScriptErrorReported(const PageReport& report) {
  if (silent_) return;
  // The top-level document's errors while a script of ours runs are that script's, and its
  // completion reports them.
  if (report.top && scripts_running_ > 0) return;
  ShowScriptError(report.message, report.source, report.line);
}

GtkWidget* WebKitBrowser::NewWindowRequested(const std::string& url) {
  DispatchPtr target;
  bool cancel = false;
  const auto link = link_;
  RaiseNewWindow2(target, cancel);
  if (!link->browser || cancel) return nullptr;
  if (target) {
    const auto application = std::dynamic_pointer_cast<ApplicationDispatch>(target);
    WebKitBrowser* other = application ? application->Browser() : nullptr;
    if (!other) throw Error("新窗口指定的浏览器不可用。");
    other->Load(url);
    return nullptr;
  }
  return layer_->popups->Open(view_.get());
}

void WebKitBrowser::CloseDownload() {
  if (!download_open_) return;
  download_open_ = false;
  RaiseDownloadComplete();
}

void WebKitBrowser::ShowScriptError(const std::string& message, const std::string& source,
                                    std::int64_t line) {
  Gtk::Window* owner = nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_.get()));
  if (gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top)) owner = Glib::wrap(GTK_WINDOW(top));
  const std::string text = "此网页上的脚本发生错误。\n\n行：" + std::to_string(line) + "\n错误：" +
                           message + "\n源：" + source;
  ui::MessageBox(owner, text, "脚本错误", ui::MessageIcon::Warning);
}

void WebKitBrowser::RetireDocument() {
  if (!document_ || document_->id.empty()) return;
  retired_documents_.push_back(document_->id);
  if (retired_documents_.size() > kRetiredKept) retired_documents_.pop_front();
}

}  // namespace browser::webkit

#include "browser/webkit/WebKitBrowser.h"

#include "browser/Guard.h"
#include "browser/UrlFixup.h"
#include "browser/webkit/EngineDownload.h"
#include "browser/webkit/LoadErrors.h"
#include "browser/webkit/PageReports.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <random>
#include <regex>
#include <utility>

namespace browser::webkit {
namespace {

// The error script's message channel, and the script world it runs in: a world of its own, so
// that pages can neither see it nor speak on its channel.
constexpr const char* kChannel = "keshie";
constexpr const char* kWorld = "keshie";
// How long a page may take to answer before it counts as unresponsive (the engine's own
// measure).
constexpr unsigned kAnswerTimeoutMs = 3000;

// A failed load gets an error page, the layer's own where the engine would load its own: for
// every failure but these (WebKitWebView's default load-failed handler).
bool GetsErrorPage(const GError* error) {
  return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
         !g_error_matches(error, WEBKIT_POLICY_ERROR,
                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
         !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

// The engine words a failed run as "<source>:<line>[:<column>]: <message>".
ScriptError SplitEngineMessage(const std::string& text) {
  static const std::regex form(R"(^([\s\S]*?):(\d+)(?::\d+)?: ([\s\S]*)$)");
  std::smatch parts;
  if (std::regex_match(text, parts, form)) {
    return {parts[3].str(), parts[1].str(), std::stoll(parts[2].str())};
  }
  return {text, "", 0};
}

// Answers a dialog as a page that shows none would have it: alert returns, confirm gives false,
// prompt null, and the page may be left.
void AnswerAtOnce(WebKitScriptDialog* dialog) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  }
}

PageDialog::Kind KindOf(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return PageDialog::Kind::Alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return PageDialog::Kind::Confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return PageDialog::Kind::Prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return PageDialog::Kind::LeavePage;
  }
  return PageDialog::Kind::Alert;
}

// What the error page's buttons carry: a page that is not the error page cannot know it.
std::string NewToken() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const unsigned bits = random();
    for (int nibble = 0; nibble < 4; ++nibble) token += kHex[(bits >> (4 * nibble)) & 0xf];
  }
  return token;
}

std::string HostOf(const std::string& url) {
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed);
  std::string text = host ? host : "";
  g_uri_unref(parsed);
  return text;
}

struct PictureCall {
  std::shared_ptr<ViewLink> link;
  std::string path;
  Browser::PictureDone done;
};

constexpr const char* kPictureItem = "保存整页截图...";

struct ScriptCall {
  std::shared_ptr<ViewLink> link;
  ScriptDone done;
};

constexpr const char* kViewGone = "浏览器已关闭，脚本未能运行完毕。";

// Where a view keeps the link to its browser, for the web context's signals, which name the
// view only.
constexpr const char* kViewLinkKey = "keshie-view-link";

void DropViewLink(gpointer link) {
  delete static_cast<std::shared_ptr<ViewLink>*>(link);
}

WebKitBrowser* BrowserOf(WebKitWebView* view) {
  if (!view) return nullptr;
  const auto* link =
      static_cast<std::shared_ptr<ViewLink>*>(g_object_get_data(G_OBJECT(view), kViewLinkKey));
  return link ? (*link)->browser : nullptr;
}

// The window the view is in, or none.
Gtk::Window* WindowOf(WebKitWebView* view) {
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  if (top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top)) return Glib::wrap(GTK_WINDOW(top));
  return nullptr;
}

// Content-Disposition: attachment (the type is its first token, letter case ignored).
bool IsAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  char* disposition = nullptr;
  if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  const bool attachment = disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

// What a resource ended with, for the report: the server's status and its reason for an answer
// of 400 or more.
std::string StatusText(guint status) {
  const char* phrase = soup_status_get_phrase(status);
  return std::to_string(status) + (phrase && *phrase ? std::string(" ") + phrase : "");
}

// Where a resource keeps its watch.
constexpr const char* kResourceWatchKey = "keshie-resource-watch";

// The document's navigation timing and its frame tree, read in the layer's world: every frame
// element in document order, depth first, with the address of its document where the frame is
// of the page's origin and its src otherwise.
constexpr const char* kTimingScript = R"(
(() => {
  const entry = performance.getEntriesByType('navigation')[0];
  const frames = [];
  let count = 0;
  const walk = (doc, depth) => {
    for (const element of doc.querySelectorAll('iframe, frame')) {
      ++count;
      let inner = null;
      let url = element.src;
      try {
        inner = element.contentDocument;
        if (inner) url = inner.location.href;
      } catch (e) {}
      if (frames.length < 50) frames.push({depth, url});
      if (inner) walk(inner, depth + 1);
    }
  };
  walk(document, 1);
  return {timing: entry ? entry.toJSON() : null, frames, count};
})()
)";

GObjectRef<JSCValue> Member(JSCValue* object, const char* name) {
  return GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property(object, name));
}

// A timestamp of the navigation timing; none for a part the engine did not give (0).
std::optional<double> Stamp(JSCValue* timing, const char* name) {
  const auto value = Member(timing, name);
  if (!value || !jsc_value_is_number(value.get())) return std::nullopt;
  const double stamp = jsc_value_to_double(value.get());
  if (stamp <= 0) return std::nullopt;
  return stamp;
}

std::optional<double> Between(JSCValue* timing, const char* from, const char* to) {
  const auto start = Stamp(timing, from);
  const auto end = Stamp(timing, to);
  if (!start || !end || *end < *start) return std::nullopt;
  return *end - *start;
}

LoadTiming TimingOf(JSCValue* timing, std::int64_t redirects_seen) {
  LoadTiming parts;
  const auto count = Member(timing, "redirectCount");
  parts.redirects = count && jsc_value_is_number(count.get())
                        ? static_cast<std::int64_t>(jsc_value_to_double(count.get()))
                        : 0;
  // Redirects to another origin are not counted by the page's timing; the engine's load saw
  // them.
  parts.redirects = std::max(parts.redirects, redirects_seen);
  if (parts.redirects > 0) parts.redirect = Between(timing, "redirectStart", "redirectEnd");
  parts.dns = Between(timing, "domainLookupStart", "domainLookupEnd");
  parts.connect = Between(timing, "connectStart", "connectEnd");
  parts.tls = Between(timing, "secureConnectionStart", "connectEnd");
  parts.first_byte = Between(timing, "requestStart", "responseStart");
  parts.response = Between(timing, "responseStart", "responseEnd");
  parts.dom_ready = Stamp(timing, "domContentLoadedEventEnd");
  parts.load_event = Stamp(timing, "loadEventEnd");
  if (!parts.load_event) parts.load_event = Stamp(timing, "loadEventStart");
  return parts;
}

}  // namespace

// A resource of the current top-level load, from its start to its end.
struct WebKitBrowser::ResourceWatch {
  std::shared_ptr<ViewLink> link;
  std::uint64_t load = 0;
  bool main = false;
  bool cancelled = false;
  std::optional<std::string> error;
};

struct TimingCall {
  std::shared_ptr<ViewLink> link;
  std::uint64_t load = 0;
};

// A page's dialog while its box is open. The page waits until it is closed, once. An answer
// given while the engine is still asking is only written down: the engine completes the
// dialog itself when it is done asking, and must not see it closed before.
struct WebKitBrowser::OpenDialog {
  explicit OpenDialog(WebKitScriptDialog* held) : dialog(webkit_script_dialog_ref(held)) {}
  ~OpenDialog() { Close(nullptr); }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  // Closes it with the user's answer, or unanswered.
  void Close(const PageDialogAnswer* answer) {
    if (!dialog) return;
    WebKitScriptDialog* closing = std::exchange(dialog, nullptr);
    if (!answer) {
      AnswerAtOnce(closing);
    } else {
      switch (webkit_script_dialog_get_dialog_type(closing)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
          webkit_script_dialog_confirm_set_confirmed(closing, answer->accepted);
          break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
          if (answer->accepted) webkit_script_dialog_prompt_set_text(closing, answer->text.c_str());
          break;
        case WEBKIT_SCRIPT_DIALOG_ALERT:
          break;
      }
    }
    if (!asking) webkit_script_dialog_close(closing);
    webkit_script_dialog_unref(closing);
  }

  WebKitScriptDialog* dialog;
  bool asking = true;  // the engine's script-dialog signal has not returned yet
  std::function<void()> close_box;
};

// A server's login request while the load waits for it. It is answered once: with the user's
// login, without one (the server's own answer then loads), or cancelled, and the load with it.
// Nothing of the login stays here once it is handed to the engine.
struct WebKitBrowser::OpenLogin {
  explicit OpenLogin(WebKitAuthenticationRequest* asked)
      : request(GObjectRef<WebKitAuthenticationRequest>::Share(asked)) {}
  ~OpenLogin() { Cancel(); }
  OpenLogin(const OpenLogin&) = delete;
  OpenLogin& operator=(const OpenLogin&) = delete;

  void Answer(const std::optional<Login>& login) {
    const auto held = Take();
    if (!held) return;
    // For the session: the engine keeps it in memory for the run, never in the keyring.
    WebKitCredential* credential =
        login ? webkit_credential_new(login->user.c_str(), login->password.c_str(),
                                      WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION)
              : nullptr;
    webkit_authentication_request_authenticate(held.get(), credential);
    if (credential) webkit_credential_free(credential);
  }
  void Cancel() {
    if (const auto held = Take()) webkit_authentication_request_cancel(held.get());
  }
  // The request, no longer watched: whoever takes it answers it.
  GObjectRef<WebKitAuthenticationRequest> Take() {
    if (cancelled_handler != 0) g_signal_handler_disconnect(request.get(), cancelled_handler);
    cancelled_handler = 0;
    return std::exchange(request, {});
  }

  GObjectRef<WebKitAuthenticationRequest> request;
  gulong cancelled_handler = 0;  // the engine's "cancelled", while the box is open
  std::function<void()> close_box;
};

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
  g_object_set_data_full(G_OBJECT(object), kViewLinkKey, new std::shared_ptr<ViewLink>(link_),
                         &DropViewLink);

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
  g_signal_connect(view, "load-failed-with-tls-errors",
                   G_CALLBACK(&WebKitBrowser::ViewLoadFailedWithTlsErrors), this);
  g_signal_connect(view, "create", G_CALLBACK(&WebKitBrowser::ViewCreate), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(&WebKitBrowser::ViewScriptDialog), this);
  g_signal_connect(view, "authenticate", G_CALLBACK(&WebKitBrowser::ViewAuthenticate), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(&WebKitBrowser::ViewContextMenu), this);
  if (layer_->load_reports) {
    g_signal_connect(view, "resource-load-started",
                     G_CALLBACK(&WebKitBrowser::ViewResourceLoadStarted), this);
  }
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
  DismissPrompts();
  ping_timeout_.disconnect();
  report_change_.disconnect();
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
  DismissPrompts();
  loads_.AskDropped();
  webkit_web_view_go_back(view_.get());
}

void WebKitBrowser::GoForward() {
  if (!webkit_web_view_can_go_forward(view_.get())) throw Error("历史记录中没有下一页。");
  DismissPrompts();
  loads_.AskDropped();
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
  DismissPrompts();
  loads_.AskDropped();
  webkit_web_view_reload(view_.get());
}

void WebKitBrowser::RefreshBypassingCache() {
  DismissPrompts();
  loads_.AskDropped();
  webkit_web_view_reload_bypass_cache(view_.get());
}

void WebKitBrowser::SetAttended(bool attended) {
  attended_ = attended;
  // Nobody could use the inspector of a control that nobody is before, nor its menu item.
  webkit_web_view_set_settings(
      view_.get(), attended ? layer_->settings.get() : layer_->unattended_settings.get());
  if (!attended) ShowInspector(false);
}

void WebKitBrowser::ShowInspector(bool shown) {
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_.get());
  if (!shown) {
    if (InspectorShown()) webkit_web_inspector_close(inspector);
    return;
  }
  if (!attended_) return;
  const bool first = !inspector_opened_;
  inspector_opened_ = true;
  webkit_web_inspector_show(inspector);
  // Docked at first; later as the user left it, docked or in a window of its own.
  if (first && !webkit_web_inspector_is_attached(inspector)) webkit_web_inspector_attach(inspector);
}

void WebKitBrowser::SavePagePicture(const std::string& path, PictureDone done) {
  auto call = std::make_unique<PictureCall>(PictureCall{link_, path, std::move(done)});
  webkit_web_view_get_snapshot(view_.get(), WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_.get(),
                               &WebKitBrowser::PictureTaken, call.release());
}

void WebKitBrowser::PictureTaken(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PictureCall> call(static_cast<PictureCall*>(data));
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::optional<std::string> failure;
  if (!surface) {
    failure = error ? error->message : "";
    if (error) g_error_free(error);
  } else {
    const cairo_status_t status = cairo_surface_write_to_png(surface, call->path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) failure = cairo_status_to_string(status);
    cairo_surface_destroy(surface);
  }
  if (!call->link->browser) return;
  Guarded([&] { call->done(failure); });
}

gboolean WebKitBrowser::ViewContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                        WebKitHitTestResult*, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  if (!browser->attended_) return FALSE;
  Guarded([&] {
    GSimpleAction* action = g_simple_action_new("save-page-picture", nullptr);
    // The item may be chosen after the browser has gone: it finds the browser through the link.
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer link) {
          WebKitBrowser* asked = static_cast<std::shared_ptr<ViewLink>*>(link)->get()->browser;
          if (!asked) return;
          asked->queue_.Post([asked] { asked->RaisePagePictureAsked(); });
        }),
        new std::shared_ptr<ViewLink>(browser->link_),
        [](gpointer link, GClosure*) { delete static_cast<std::shared_ptr<ViewLink>*>(link); },
        GConnectFlags{});
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), kPictureItem, nullptr));
    g_object_unref(action);
  });
  return FALSE;
}

bool WebKitBrowser::InspectorShown() const {
  return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(view_.get())) != nullptr;
}

void WebKitBrowser::Stop() {
  DismissPrompts();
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
  queue_.Post([this] { RaiseUnresponsive(); });
}

void WebKitBrowser::LoadHtml(const std::string& html, const std::string& url) {
  // The page stands in for the one at `url`: the address box and a refresh keep to that page.
  // The engine shows it as it shows its own error pages (as about:blank), so the document is
  // read the same way: with the address it stands for.
  DismissPrompts();
  loads_.StandInAsked(url);
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(),
                                      url.empty() ? "about:blank" : url.c_str(), nullptr);
}

void WebKitBrowser::TerminatePage() {
  DismissPrompts();
  webkit_web_view_terminate_web_process(view_.get());
}

DocumentPtr WebKitBrowser::Document() {
  auto state = loads_.Document();
  if (!state) return nullptr;
  return MakeDocument(std::move(state), link_);
}

void WebKitBrowser::Load(const std::string& url) {
  DismissPrompts();
  loads_.Asked(url);
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebKitBrowser::RunScript(const std::string& code, ScriptDone done) {
  auto call = std::make_unique<ScriptCall>(ScriptCall{link_, std::move(done)});
  ++scripts_running_;
  webkit_web_view_evaluate_javascript(view_.get(), code.data(), static_cast<gssize>(code.size()),
                                      nullptr, nullptr, cancellable_.get(),
                                      &WebKitBrowser::ScriptFinished, call.release());
}

void WebKitBrowser::Raise(const LoadEvents& events) {
  const auto link = link_;  // a handler may destroy this browser
  for (const LoadEvent event : events) {
    if (!link->browser) return;
    switch (event) {
      case LoadEvent::DownloadBegin:
        RaiseDownloadBegin();
        break;
      case LoadEvent::DownloadComplete:
        RaiseDownloadComplete();
        break;
      case LoadEvent::FrameComplete:
        RaiseDocumentComplete(std::make_shared<FrameDispatch>());
        break;
      case LoadEvent::TopComplete:
        RaiseDocumentComplete(application_);
        break;
    }
  }
}

// Engine signals. Each reads what it needs now and posts the rest as a step.

gboolean WebKitBrowser::ViewDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  // New-window requests go on to `create`.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    browser->DecideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The error page's buttons: never a page to load, and no navigation of the control's.
  if (uri && IsErrorPageAddress(uri)) {
    webkit_policy_decision_ignore(decision);
    Guarded([&] {
      if (auto pressed = ErrorPageActionOf(uri)) {
        browser->queue_.Post(
            [browser, pressed = std::move(*pressed)] { browser->ErrorPageActed(pressed); });
      }
    });
    return TRUE;
  }
  // Held, so that the decision can wait for a step that is queued.
  auto held = GObjectRef<WebKitPolicyDecision>::Share(decision);
  Guarded([&] {
    browser->queue_.Post([browser, held, url = std::string(uri ? uri : "")] {
      const auto link = browser->link_;
      const bool cancel = browser->RaiseBeforeNavigate2(url);
      if (link->browser) browser->loads_.Decided(url, cancel);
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
      case WEBKIT_LOAD_STARTED: {
        const char* uri = webkit_web_view_get_uri(view);
        browser->started_uri_ = uri ? uri : "";
        browser->redirects_ = 0;
        // The error page shown for a failed load stands for that load, whose report it keeps.
        if (!browser->error_page_loading_) browser->ResetReport(browser->started_uri_);
        browser->queue_.Post([browser] { browser->Raise(browser->loads_.Started()); });
        break;
      }
      case WEBKIT_LOAD_COMMITTED: {
        // A new document: its dialogs are counted, and may be stopped, anew.
        browser->dialogs_of_document_ = 0;
        browser->dialogs_blocked_ = false;
        // The logins still open are for frames of the document that has gone, whose loads have
        // gone with it; the engine gives up only a top-level load's request by itself.
        browser->DismissLogins();
        const char* given = webkit_web_view_get_uri(view);
        const std::string uri = given ? given : "";
        const bool error_page = browser->error_page_loading_ && browser->error_page_ &&
                                browser->error_page_->url == uri;
        browser->error_page_loading_ = false;
        if (!error_page) browser->error_page_.reset();
        if (auto failure = error_page ? std::nullopt : browser->FailureOfCommitted(uri)) {
          // Shown as a failed load: the page the engine took is replaced once its load ends.
          browser->queue_.Post([browser, url = failure->url] { browser->loads_.Failed(url); });
          browser->failure_at_finish_ = std::move(failure);
          break;
        }
        browser->queue_.Post([browser, uri] { browser->loads_.Committed(uri); });
        break;
      }
      case WEBKIT_LOAD_FINISHED:
        browser->queue_.Post([browser] { browser->Raise(browser->loads_.Finished()); });
        if (auto failure = std::exchange(browser->failure_at_finish_, std::nullopt)) {
          browser->ShowErrorPage(std::move(*failure), {});
        }
        break;
      case WEBKIT_LOAD_REDIRECTED: {
        ++browser->redirects_;
        const char* uri = webkit_web_view_get_uri(view);
        browser->report_.url = uri ? uri : "";
        browser->report_.timing.redirects = browser->redirects_;
        browser->ReportChangedSoon();
        break;
      }
    }
  });
}

gboolean WebKitBrowser::ViewLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                       gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const bool shows_page = GetsErrorPage(error);
  Guarded([&] {
    const std::string url = uri ? uri : "";
    if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
      browser->report_.error = error->message;
      browser->ReportChangedSoon();
    }
    auto refused = std::exchange(browser->refused_certificate_, std::nullopt);
    browser->queue_.Post([browser, url, shows_page] {
      if (shows_page) {
        browser->loads_.Failed(url);
      } else {
        browser->loads_.Stopped();
      }
    });
    if (!shows_page) return;
    LoadFailure failure{url, ReasonOf(error, browser->redirects_), error->message, std::nullopt};
    GObjectRef<GTlsCertificate> certificate;
    if (failure.reason == FailureReason::Certificate && refused && refused->uri == url) {
      failure.certificate = FactsOf(refused->certificate.get(), refused->errors);
      certificate = std::move(refused->certificate);
    }
    browser->ShowErrorPage(std::move(failure), std::move(certificate));
  });
  return shows_page;  // the layer's error page instead of the engine's
}

gboolean WebKitBrowser::ViewLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri,
                                                    GTlsCertificate* certificate,
                                                    GTlsCertificateFlags errors, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    // The load's failure follows at once, and shows it.
    browser->refused_certificate_ =
        RefusedCertificate{uri ? uri : "", GObjectRef<GTlsCertificate>::Share(certificate), errors};
  });
  return FALSE;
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
    if (browser->queue_.Delivering()) {
      run();
    } else {
      browser->queue_.Post(run);
    }
  });
  return created;
}

gboolean WebKitBrowser::ViewScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  bool shown = false;
  Guarded([&] { shown = browser->ShowPageDialog(dialog); });
  if (!shown) AnswerAtOnce(dialog);
  return TRUE;  // never the engine's own dialog, drawn inside the view
}

gboolean WebKitBrowser::ViewAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                         gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] { browser->ShowLogin(request); });
  return TRUE;  // never the engine's own box, drawn inside the view
}

void WebKitBrowser::LoginCancelled(WebKitAuthenticationRequest* request, gpointer self) {
  // The engine has given up the request (its load has ended): the box goes unanswered.
  auto* browser = static_cast<WebKitBrowser*>(self);
  const auto found = std::ranges::find_if(browser->open_logins_, [request](const auto& open) {
    return open->request.get() == request;
  });
  if (found == browser->open_logins_.end()) return;
  const std::shared_ptr<OpenLogin> open = *found;
  browser->open_logins_.erase(found);
  open->Take();
  Guarded([&] {
    if (open->close_box) open->close_box();
  });
}

void WebKitBrowser::ViewMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                           gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const char* link = webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  Guarded([&] {
    browser->queue_.Post([browser, text = std::string(link ? link : "")] {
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
    browser->queue_.Post([browser, end] {
      const auto link = browser->link_;
      browser->unresponsive_ = false;
      browser->Raise(browser->loads_.ProcessGone());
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
    browser->queue_.Post([browser, back, forward] {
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
    auto report = reports::Decode(webkit_user_message_get_name(message),
                                  webkit_user_message_get_parameters(message));
    if (!report) return;
    ours = true;
    browser->queue_.Post([browser, report = std::move(*report)] { browser->Reported(report); });
  });
  return ours;
}

void WebKitBrowser::PageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    auto report = reports::DecodeScriptError(webkit_javascript_result_get_js_value(result));
    if (!report) return;
    browser->queue_.Post(
        [browser, report = PageReport(std::move(*report))] { browser->Reported(report); });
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
    browser->queue_.Post([browser, failure, done = std::move(call->done)] {
      --browser->scripts_running_;
      if (failure && !browser->silent_) {
        auto error = SplitEngineMessage(*failure);
        const auto document = browser->loads_.Document();
        if (error.source.empty() && document) error.source = document->url;
        browser->ShowScriptError(error);
      }
      done(failure);
    });
  });
}

void WebKitBrowser::DecideResponse(WebKitResponsePolicyDecision* decision) {
  auto* policy = WEBKIT_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const bool shown = webkit_response_policy_decision_is_mime_type_supported(decision) &&
                     !(response && IsAttachment(response));
  if (shown) {
    webkit_policy_decision_use(policy);
  } else if (attended_) {
    // The load ends as an interrupted one: the page shown stays. The download itself comes to
    // the web context's download-started.
    ++response_downloads_;
    webkit_policy_decision_download(policy);
  } else {
    webkit_policy_decision_ignore(policy);
  }
}

void WebKitBrowser::ContextDownloadStarted(WebKitWebContext*, WebKitDownload* download,
                                           gpointer data) {
  const auto layer = static_cast<std::weak_ptr<Layer>*>(data)->lock();
  WebKitWebView* view = webkit_download_get_web_view(download);
  Guarded([&] {
    if (WebKitBrowser* browser = BrowserOf(view)) {
      browser->DownloadStarted(download);
      return;
    }
    // A view of the layer's own pop-up windows, or none: asked in the window it is in.
    if (!layer || !layer->prompts.download) {
      webkit_download_cancel(download);
      return;
    }
    const std::weak_ptr<Layer> weak = layer;
    EngineDownload::Follow(download, [weak](const std::shared_ptr<EngineDownload>& named) {
      const auto alive = weak.lock();
      if (!alive || !alive->prompts.download) return named->Cancel();
      // The view's window as it is now: it may have closed since the download began.
      alive->prompts.download(WindowOf(named->View()), named);
    });
  });
}

void WebKitBrowser::DownloadStarted(WebKitDownload* download) {
  if (!attended_) {
    webkit_download_cancel(download);
    return;
  }
  // A response of ours ended its load already; a link that asks to be saved began none.
  if (response_downloads_ > 0) {
    --response_downloads_;
  } else {
    queue_.Post([this] { Raise(loads_.DownloadStarted()); });
  }
  const auto link = link_;
  EngineDownload::Follow(download, [link](const std::shared_ptr<EngineDownload>& named) {
    WebKitBrowser* browser = link->browser;
    if (!browser) return named->Cancel();
    browser->queue_.Post([browser, named] { browser->OfferDownload(named); });
  });
}

void WebKitBrowser::OfferDownload(const DownloadPtr& download) {
  if (!layer_->prompts.download) return download->Cancel();
  layer_->prompts.download(Owner(), download);
}

// The page report.

void WebKitBrowser::ResetReport(const std::string& url) {
  ++report_load_;
  report_ = {};
  report_.url = url;
  ReportChangedSoon();
}

void WebKitBrowser::ReportChangedSoon() {
  if (report_change_.connected()) return;
  report_change_ = Glib::signal_idle().connect([this] {
    report_change_ = {};
    queue_.Post([this] { RaiseReportChanged(); });
    return false;
  });
}

void WebKitBrowser::ViewResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                            WebKitURIRequest*, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  // The error page's own load is none of the page's.
  if (browser->error_page_loading_) return;
  Guarded([&] {
    auto watch = std::make_unique<ResourceWatch>();
    watch->link = browser->link_;
    watch->load = browser->report_load_;
    watch->main = webkit_web_view_get_main_resource(view) == resource;
    g_signal_connect(resource, "failed", G_CALLBACK(&WebKitBrowser::ResourceFailed), watch.get());
    g_signal_connect(resource, "finished", G_CALLBACK(&WebKitBrowser::ResourceFinished),
                     watch.get());
    g_object_set_data_full(G_OBJECT(resource), kResourceWatchKey, watch.release(),
                           [](gpointer held) { delete static_cast<ResourceWatch*>(held); });
    ++browser->report_.asked;
    browser->ReportChangedSoon();
  });
}

void WebKitBrowser::ResourceFailed(WebKitWebResource*, GError* error, gpointer data) {
  // "finished" follows, and counts it.
  auto* watch = static_cast<ResourceWatch*>(data);
  watch->cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  watch->error = error && error->message ? error->message : "";
}

void WebKitBrowser::ResourceFinished(WebKitWebResource* resource, gpointer data) {
  auto* watch = static_cast<ResourceWatch*>(data);
  g_signal_handlers_disconnect_by_data(resource, data);
  WebKitBrowser* browser = watch->link->browser;
  if (!browser || watch->load != browser->report_load_) return;
  Guarded([&] { browser->ResourceEnded(resource, *watch); });
}

void WebKitBrowser::ResourceEnded(WebKitWebResource* resource, const ResourceWatch& watch) {
  const char* uri = webkit_web_resource_get_uri(resource);
  const std::string url = uri ? uri : "";
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
  if (watch.main) {
    if (status != 0) {
      report_.status = static_cast<int>(status);
      const char* phrase = soup_status_get_phrase(status);
      report_.reason = phrase ? phrase : "";
    }
    const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    report_.mime_type = type ? type : "";
    const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    if (length > 0) report_.size = length;
    if (watch.error && !watch.cancelled) report_.error = *watch.error;
  }
  // A cancelled resource (the page went on without it) is neither loaded nor failed.
  if (watch.cancelled) return ReportChangedSoon();
  if (watch.error) {
    report_.AddFailure({url, *watch.error});
  } else if (status >= 400) {
    report_.AddFailure({url, StatusText(status)});
  } else {
    ++report_.loaded;
  }
  ReportChangedSoon();
}

void WebKitBrowser::ReadReportTiming() {
  if (!layer_->load_reports || timing_asked_ == report_load_) return;
  timing_asked_ = report_load_;
  auto call = std::make_unique<TimingCall>(TimingCall{link_, report_load_});
  webkit_web_view_evaluate_javascript(view_.get(), kTimingScript, -1, kWorld, nullptr,
                                      cancellable_.get(), &WebKitBrowser::TimingRead,
                                      call.release());
}

void WebKitBrowser::TimingRead(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TimingCall> call(static_cast<TimingCall*>(data));
  GError* error = nullptr;
  const auto value = GObjectRef<JSCValue>::Adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  if (error) g_error_free(error);
  WebKitBrowser* browser = call->link->browser;
  // A load that began since has a report of its own.
  if (!browser || call->load != browser->report_load_) return;
  if (!value || !jsc_value_is_object(value.get())) return;
  Guarded([&] {
    LoadReport& report = browser->report_;
    report.timing_read = true;
    if (const auto timing = Member(value.get(), "timing");
        timing && jsc_value_is_object(timing.get())) {
      report.timing = TimingOf(timing.get(), browser->redirects_);
    }
    report.frames.clear();
    if (const auto frames = Member(value.get(), "frames");
        frames && jsc_value_is_array(frames.get())) {
      for (guint i = 0; i < LoadReport::kFramesKept; ++i) {
        const auto frame =
            GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property_at_index(frames.get(), i));
        if (!frame || !jsc_value_is_object(frame.get())) break;
        const auto depth = Member(frame.get(), "depth");
        const auto url = Member(frame.get(), "url");
        std::unique_ptr<char, decltype(&g_free)> text(
            url ? jsc_value_to_string(url.get()) : nullptr, &g_free);
        report.frames.push_back({depth ? static_cast<int>(jsc_value_to_double(depth.get())) : 1,
                                 text ? text.get() : ""});
      }
    }
    const auto count = Member(value.get(), "count");
    report.frame_count = count && jsc_value_is_number(count.get())
                             ? static_cast<std::int64_t>(jsc_value_to_double(count.get()))
                             : static_cast<std::int64_t>(report.frames.size());
    browser->ReportChangedSoon();
  });
}

// Steps.

void WebKitBrowser::Reported(const PageReport& report) {
  if (const auto* document = std::get_if<DocumentReport>(&report)) {
    Raise(loads_.Reported(*document));
  } else if (const auto* frame = std::get_if<FrameLoadReport>(&report)) {
    Raise(loads_.Reported(*frame));
  } else if (std::holds_alternative<PageMadeReport>(report)) {
    // The process the load was going to has gone, and the load with it.
    if (const auto url = loads_.PageMade()) webkit_web_view_load_uri(view_.get(), url->c_str());
  } else if (const auto* error = std::get_if<ScriptErrorReport>(&report)) {
    ScriptErrorReported(*error);
  } else if (const auto* console = std::get_if<ConsoleReport>(&report)) {
    ConsoleLine line{console->message, console->source, console->line};
    if (console->script_error) {
      report_.AddScriptError(std::move(line));
    } else {
      report_.AddConsoleError(std::move(line));
    }
    ReportChangedSoon();
  }
}

void WebKitBrowser::ScriptErrorReported(const ScriptErrorReport& report) {
  if (silent_) return;
  // The top-level document's errors while a script of ours runs are that script's, and its
  // completion reports them.
  if (report.top && scripts_running_ > 0) return;
  ShowScriptError({report.message, report.source, report.line});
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

bool WebKitBrowser::ShowPageDialog(WebKitScriptDialog* dialog) {
  if (!attended_ || dialogs_blocked_ || !layer_->prompts.page_dialog) return false;
  PageDialog shown;
  shown.kind = KindOf(dialog);
  const char* message = webkit_script_dialog_get_message(dialog);
  shown.message = message ? message : "";
  if (shown.kind == PageDialog::Kind::Prompt) {
    const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
    shown.default_text = text ? text : "";
  }
  shown.offer_block = ++dialogs_of_document_ >= 2;
  auto open = std::make_shared<OpenDialog>(dialog);
  open_dialogs_.push_back(open);
  const std::weak_ptr<OpenDialog> weak = open;
  const auto link = link_;
  try {
    open->close_box =
        layer_->prompts.page_dialog(Owner(), shown, [weak, link](const PageDialogAnswer& answer) {
          const auto answered = weak.lock();
          if (!answered) return;
          if (WebKitBrowser* browser = link->browser) {
            std::erase(browser->open_dialogs_, answered);
            if (answer.block_further) browser->dialogs_blocked_ = true;
          }
          answered->Close(&answer);
        });
  } catch (...) {
    std::erase(open_dialogs_, open);
    open->Close(nullptr);
    throw;
  }
  open->asking = false;
  return true;
}

void WebKitBrowser::ShowErrorPage(LoadFailure failure, GObjectRef<GTlsCertificate> certificate) {
  // A control without a user accepts no bad certificate, so it offers none.
  const bool offer_continue = certificate && attended_;
  const std::string token = NewToken();
  const std::string html = ErrorPageHtml(failure, token, offer_continue);
  error_page_ = ShownErrorPage{
      token, failure.url, offer_continue ? std::move(certificate) : GObjectRef<GTlsCertificate>()};
  error_page_loading_ = true;
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(), failure.url.c_str(), nullptr);
}

void WebKitBrowser::ErrorPageActed(const ErrorPageAction& action) {
  if (!error_page_ || action.token != error_page_->token) return;  // not the page shown
  const ShownErrorPage page = *error_page_;
  if (action.kind == ErrorPageAction::Kind::Continue) {
    if (!page.certificate) return;
    // For this host, this certificate, for the run: the web context holds it in memory.
    webkit_web_context_allow_tls_certificate_for_host(
        webkit_web_view_get_context(view_.get()), page.certificate.get(), HostOf(page.url).c_str());
  }
  Load(page.url);
}

std::optional<LoadFailure> WebKitBrowser::FailureOfCommitted(const std::string& uri) {
  if (uri == "about:blank" && BlockedPortOf(started_uri_)) {
    return LoadFailure{started_uri_, FailureReason::BlockedPort, "", std::nullopt};
  }
  if (attended_) return std::nullopt;
  // A certificate that the user accepted in another view of the same engine: the engine lets
  // every view of it through, but a control without a user takes none.
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors{};
  if (!webkit_web_view_get_tls_info(view_.get(), &certificate, &errors) || errors == 0) {
    return std::nullopt;
  }
  webkit_web_view_stop_loading(view_.get());
  LoadFailure failure{uri, FailureReason::Certificate, "", FactsOf(certificate, errors)};
  return failure;
}

void WebKitBrowser::ShowLogin(WebKitAuthenticationRequest* request) {
  auto open = std::make_shared<OpenLogin>(request);
  // A certificate or its PIN is no user name and password: the engine goes on without one, as
  // it does by itself.
  const WebKitAuthenticationScheme scheme = webkit_authentication_request_get_scheme(request);
  const bool asks_for_password =
      scheme != WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED &&
      scheme != WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED &&
      scheme != WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED;
  // A control that shows no boxes (the hidden one) goes on without a login: its load shows the
  // server's answer.
  if (!attended_ || !asks_for_password || !layer_->prompts.login) {
    open->Answer(std::nullopt);
    return;
  }
  LoginRequest asked;
  const char* host = webkit_authentication_request_get_host(request);
  asked.host = host ? host : "";
  asked.port = webkit_authentication_request_get_port(request);
  const char* realm = webkit_authentication_request_get_realm(request);
  asked.realm = realm ? realm : "";
  asked.retry = webkit_authentication_request_is_retry(request);
  open->cancelled_handler =
      g_signal_connect(request, "cancelled", G_CALLBACK(&WebKitBrowser::LoginCancelled), this);
  open_logins_.push_back(open);
  const std::weak_ptr<OpenLogin> weak = open;
  const auto link = link_;
  try {
    open->close_box =
        layer_->prompts.login(Owner(), asked, [weak, link](const std::optional<Login>& login) {
          const auto answered = weak.lock();
          if (!answered) return;
          if (WebKitBrowser* browser = link->browser) std::erase(browser->open_logins_, answered);
          answered->Answer(login);
        });
  } catch (...) {
    std::erase(open_logins_, open);
    open->Answer(std::nullopt);
    throw;
  }
}

void WebKitBrowser::DismissPrompts() {
  auto dialogs = std::exchange(open_dialogs_, {});
  for (const auto& dialog : dialogs) {
    if (dialog->close_box) dialog->close_box();
    dialog->Close(nullptr);
  }
  DismissLogins();
}

void WebKitBrowser::DismissLogins() {
  auto logins = std::exchange(open_logins_, {});
  for (const auto& login : logins) {
    if (login->close_box) login->close_box();
    login->Cancel();
  }
}

Gtk::Window* WebKitBrowser::Owner() const {
  return WindowOf(view_.get());
}

void WebKitBrowser::ShowScriptError(const ScriptError& error) {
  if (!layer_->prompts.script_error) return;
  layer_->prompts.script_error(Owner(), error);
}

}  // namespace browser::webkit

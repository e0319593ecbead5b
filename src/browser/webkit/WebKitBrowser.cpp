#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"
#include "browser/UrlFixup.h"

#include <utility>

namespace browser::webkit {

namespace {

void DropWeakBrowser(gpointer link) {
  delete static_cast<std::shared_ptr<WeakBrowser>*>(link);
}

}  // namespace

WebKitBrowser::WebKitBrowser(std::shared_ptr<BrowserCommons> layer, WebKitWebView* related,
                             bool driven, bool plain)
    : layer_(std::move(layer)),
      application_(std::make_shared<ApplicationDispatch>(link_)),
      cancellable_(GObjectRef<GCancellable>::Adopt(g_cancellable_new())) {
  link_->browser = this;

  // A content manager per view, also for related views: the error script's reports must name
  // the view they come from, and a message carries no view. A related view shares the web
  // context of the view it is related to.
  auto manager = GObjectRef<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  WebKitWebContext* context = layer_->context.get();
  if (plain) {
    if (layer_->plain_context) context = layer_->plain_context.get();
    // A web process serves one store of website data: a view with a store of its own shares
    // none.
    related = nullptr;
  }
  gpointer object =
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                             layer_->settings.get(), "user-content-manager", manager.get(),
                             "is-controlled-by-automation", driven, nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                             layer_->settings.get(), "user-content-manager", manager.get(),
                             "is-controlled-by-automation", driven, "is-ephemeral", plain, nullptr);
  view_ = GObjectRef<WebKitWebView>::Share(WEBKIT_WEB_VIEW(object));
  g_object_set_data_full(G_OBJECT(object), kWeakBrowserKey, new std::shared_ptr<WeakBrowser>(link_),
                         &DropWeakBrowser);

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
  // A session's close of the view's window comes as the view's close request.
  if (driven) g_signal_connect(view, "close", G_CALLBACK(&WebKitBrowser::ViewClose), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(&WebKitBrowser::ViewScriptDialog), this);
  g_signal_connect(view, "authenticate", G_CALLBACK(&WebKitBrowser::ViewAuthenticate), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(&WebKitBrowser::ViewContextMenu), this);
  if (layer_->load_reports) {
    g_signal_connect(view, "resource-load-started",
                     G_CALLBACK(&WebKitBrowser::ViewResourceLoadStarted), this);
  }
  if (layer_->network_logs) {
    g_signal_connect(view, "resource-load-started", G_CALLBACK(&WebKitBrowser::ViewResourceLogged),
                     this);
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
  Guarded([&] { WriteNetworkLogsAtEnd(); });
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
  webkit_web_view_set_settings(view_.get(),
                               attended ? AttendedSettings() : layer_->unattended_settings.get());
  if (!attended) ShowInspector(false);
}

void WebKitBrowser::Stop() {
  DismissPrompts();
  webkit_web_view_stop_loading(view_.get());
  // The engine checks whether the page still answers on some calls, but not on this one: a
  // page that is busy in a script would never end its load, so it is asked here.
  CheckResponsive();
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
  auto state = document_shown_;
  if (!state) return nullptr;
  return MakeDocument(std::move(state), link_);
}

void WebKitBrowser::Load(const std::string& url) {
  DismissPrompts();
  loads_.Asked(url);
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebKitBrowser::Deliver(LoadEvents events) {
  // The document as the events leave it: the window reads it as of the event it handles.
  auto document = loads_.Document();
  if (events.empty() && document == document_posted_) return;
  document_posted_ = document;
  queue_.Post([this, events = std::move(events), document = std::move(document)] {
    document_shown_ = document;
    const auto link = link_;  // a handler may destroy this browser
    for (const LoadEvent event : events) {
      if (!link->browser) return;
      switch (event) {
        case LoadEvent::UnderWayBegins:
          RaiseDownloadBegin();
          break;
        case LoadEvent::UnderWayEnds:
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
  });
}

void WebKitBrowser::ViewClose(WebKitWebView*, gpointer self) {
  Guarded([&] {
    // As if the user closed the window; its holder decides what that ends.
    if (Gtk::Window* window = static_cast<WebKitBrowser*>(self)->Owner()) window->close();
  });
}

Gtk::Window* WebKitBrowser::Owner() const {
  return WindowOf(view_.get());
}

}  // namespace browser::webkit

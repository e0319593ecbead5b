#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"
#include "browser/UrlFixup.h"

#include <string_view>
#include <utility>

namespace browser::webkit {

namespace {

// A content manager per view, also for related views: the error script's reports must name the
// view they come from, and a message carries no view. A related view shares the web context of
// the view it is related to.
GObjectRef<WebKitWebView> NewView(const BrowserCommons& layer, WebKitWebView* related, bool driven,
                                  bool plain) {
  auto manager = GObjectRef<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  WebKitWebContext* context = layer.context.get();
  if (plain) {
    if (layer.plain_context) context = layer.plain_context.get();
    // A web process serves one store of website data: a view with a store of its own shares
    // none.
    related = nullptr;
  }
  gpointer object =
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                             layer.settings.get(), "user-content-manager", manager.get(),
                             "is-controlled-by-automation", driven, nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                             layer.settings.get(), "user-content-manager", manager.get(),
                             "is-controlled-by-automation", driven, "is-ephemeral", plain, nullptr);
  return GObjectRef<WebKitWebView>::Share(WEBKIT_WEB_VIEW(object));
}

}  // namespace

WebKitBrowser::WebKitBrowser(std::shared_ptr<BrowserCommons> layer, WebKitWebView* related,
                             bool driven, bool plain)
    : layer_(std::move(layer)),
      application_(std::make_shared<ApplicationDispatch>(link_)),
      view_(NewView(*layer_, related, driven, plain)),
      cancellable_(GObjectRef<GCancellable>::Adopt(g_cancellable_new())),
      hidden_(plain),
      network_(*layer_->network, view_.get(), !plain),
      scripts_(view_.get(), *layer_, cancellable_.get(), queue_,
               [this] {
                 const auto document = loads_.Document();
                 return document ? document->url : std::string();
               }),
      failures_(
          view_.get(), attended_, [this](const std::string& url) { Load(url); },
          [this] { return network_.Offline(); }),
      prompts_(view_.get(), layer_->prompts, attended_),
      downloads_(view_.get(), layer_->prompts, queue_, attended_,
                 [this] { Deliver(loads_.FileDownloadStarted()); }),
      recovery_(view_.get(), cancellable_.get(),
                {[this] { queue_.Post([this] { RaiseUnresponsive(); }); },
                 [this](PageEnd end) {
                   Deliver(loads_.ProcessGone());
                   queue_.Post([this, end] { RaiseProcessTerminated(end); });
                 }}),
      emulation_(view_.get(), *layer_, attended_),
      instruments_(view_.get(), cancellable_.get(), attended_) {
  link_->browser = this;

  WebKitWebView* view = view_.get();
  if (!hidden_) layer_->blocking->Attach(webkit_web_view_get_user_content_manager(view));
  g_signal_connect(view, "user-message-received", G_CALLBACK(&WebKitBrowser::ExtensionMessage),
                   this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&WebKitBrowser::ViewDecidePolicy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WebKitBrowser::ViewLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&WebKitBrowser::ViewLoadFailed), this);
  g_signal_connect(view, "create", G_CALLBACK(&WebKitBrowser::ViewCreate), this);
  // A session's close of the view's window comes as the view's close request.
  if (driven) g_signal_connect(view, "close", G_CALLBACK(&WebKitBrowser::ViewClose), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(&WebKitBrowser::ViewContextMenu), this);
  resources_ = std::make_unique<PageResources>(view, cancellable_.get(), link_);
  report_ = std::make_unique<ReportKeeper>(
      layer_->load_reports, *resources_, [this] { queue_.Post([this] { RaiseReportChanged(); }); });
  network_log_ = std::make_unique<NetworkLogKeeper>(NetworkLogKeeper::Control{
      .kept = layer_->network_logs,
      .link = link_,
      .timing = *resources_,
      .maker = layer_->har_maker,
      .folder = layer_->network_log_folder,
      .error_page_loading = [this] { return failures_.ErrorPageLoading(); },
      .shown_title = [this]() -> std::optional<std::string> {
        if (!document_shown_) return std::nullopt;
        return document_shown_->title;
      },
      .not_written =
          [this](const std::string& reason) {
            queue_.Post([this, reason] { RaiseNetworkLogNotWritten(reason); });
          },
  });
  resources_->Watch(layer_->load_reports ? report_.get() : nullptr,
                    layer_->network_logs ? network_log_.get() : nullptr);
  g_signal_connect(view, "mouse-target-changed", G_CALLBACK(&WebKitBrowser::ViewMouseTargetChanged),
                   this);
  g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                   G_CALLBACK(&WebKitBrowser::HistoryChanged), this);
}

WebKitBrowser::~WebKitBrowser() {
  Guarded([&] { network_log_->WriteAtEnd(); });
  link_->browser = nullptr;
  prompts_.Dismiss();
  WebKitWebView* view = view_.get();
  if (!hidden_) layer_->blocking->Detach(webkit_web_view_get_user_content_manager(view));
  g_signal_handlers_disconnect_by_data(view, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
  g_cancellable_cancel(cancellable_.get());
  // The parts go next, and then the view, out of its window.
}

Gtk::Widget& WebKitBrowser::Widget() {
  return *Glib::wrap(GTK_WIDGET(view_.get()));
}

void WebKitBrowser::GoBack() {
  if (!webkit_web_view_can_go_back(view_.get())) throw Error("历史记录中没有上一页。");
  prompts_.Dismiss();
  loads_.AskDropped();
  WhenRulesHold(&webkit_web_view_go_back);
}

void WebKitBrowser::GoForward() {
  if (!webkit_web_view_can_go_forward(view_.get())) throw Error("历史记录中没有下一页。");
  prompts_.Dismiss();
  loads_.AskDropped();
  WhenRulesHold(&webkit_web_view_go_forward);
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
  prompts_.Dismiss();
  loads_.AskDropped();
  WhenRulesHold(&webkit_web_view_reload);
}

void WebKitBrowser::RefreshBypassingCache() {
  prompts_.Dismiss();
  loads_.AskDropped();
  WhenRulesHold(&webkit_web_view_reload_bypass_cache);
}

void WebKitBrowser::SetAttended(bool attended) {
  attended_ = attended;
  // Nobody could use the inspector of a control that nobody is before, nor its menu item.
  webkit_web_view_set_settings(
      view_.get(), attended ? emulation_.AttendedSettings() : layer_->unattended_settings.get());
  if (!attended) instruments_.ShowInspector(false);
}

void WebKitBrowser::SavePagePicture(const std::string& path, SaveDone done) {
  instruments_.SavePagePicture(path, std::move(done));
}

void WebKitBrowser::SetLanguages(const std::vector<std::string>& languages) {
  emulation_.SetLanguages(languages);
}

void WebKitBrowser::SetNetworkConditions(const NetworkConditions& conditions) {
  // The layer's, for all its visible controls; a hidden control keeps the real network.
  if (hidden_) return;
  layer_->blocking->Set(conditions.blocked);
  network_.Set(conditions);
}

void WebKitBrowser::Stop() {
  prompts_.Dismiss();
  ++steps_asked_;  // a step still held never runs
  webkit_web_view_stop_loading(view_.get());
  // The engine checks whether the page still answers on some calls, but not on this one: a
  // page that is busy in a script would never end its load, so it is asked here.
  recovery_.CheckResponsive();
}

void WebKitBrowser::LoadHtml(const std::string& html, const std::string& url) {
  // The page stands in for the one at `url`: the address box and a refresh keep to that page.
  // The engine shows it as it shows its own error pages (as about:blank), so the document is
  // read the same way: with the address it stands for.
  prompts_.Dismiss();
  loads_.StandInAsked(url);
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(),
                                      url.empty() ? "about:blank" : url.c_str(), nullptr);
}

void WebKitBrowser::TerminatePage() {
  prompts_.Dismiss();
  webkit_web_view_terminate_web_process(view_.get());
}

DocumentPtr WebKitBrowser::Document() {
  auto state = document_shown_;
  if (!state) return nullptr;
  return MakeDocument(std::move(state), link_);
}

void WebKitBrowser::Load(const std::string& url) {
  prompts_.Dismiss();
  loads_.Asked(url);
  // An address that no network serves (about:blank) goes at once: held, it could cut short a
  // navigation asked for after it, such as the driver's of a session's first page.
  const char* peeked = g_uri_peek_scheme(url.c_str());
  const std::string_view scheme = peeked ? peeked : "";
  WhenRulesHold([url](WebKitWebView* view) { webkit_web_view_load_uri(view, url.c_str()); },
                scheme == "http" || scheme == "https");
}

void WebKitBrowser::WhenRulesHold(std::function<void(WebKitWebView*)> step, bool networked) {
  if (hidden_) {
    step(view_.get());
    return;
  }
  // A step held for the rules or the link runs only if no later step or stop was asked for
  // meanwhile: a later one may have gone at once, and the held one would then undo it.
  const auto asked = ++steps_asked_;
  const auto current = [link = link_, asked] {
    return link->browser && link->browser->steps_asked_ == asked;
  };
  layer_->blocking->WhenReady([link = link_, step = std::move(step), networked, current] {
    if (!current()) return;
    if (!networked) {
      step(link->browser->View());
      return;
    }
    link->browser->network_.WhenReady([link, step, current] {
      if (current()) step(link->browser->View());
    });
  });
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

void WebKitBrowser::SaveElementPicture(const std::string& path, SaveDone done) {
  instruments_.SaveElementPicture(path, std::move(done));
}

void WebKitBrowser::SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) {
  network_log_->Save(path, bodies, std::move(done));
}

void WebKitBrowser::SaveConsoleLog(const std::string& path, SaveDone done) {
  console_.Save(path, done);
}

}  // namespace browser::webkit

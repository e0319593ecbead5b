#include "browser/webkit/WebKitBrowserDownloads.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "browser/webkit/EngineDownload.h"

#include <memory>
#include <utility>

namespace browser::webkit {

namespace {

// Where a view keeps its downloads part, for the web context's signal, which names the view only.
constexpr const char* kDownloadsKey = "keshie-view-downloads";

Downloads* DownloadsOf(WebKitWebView* view) {
  return view ? static_cast<Downloads*>(g_object_get_data(G_OBJECT(view), kDownloadsKey)) : nullptr;
}

// Content-Disposition: attachment (the type is its first token, letter case ignored).
bool IsAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  char* given = nullptr;
  if (!soup_message_headers_get_content_disposition(headers, &given, nullptr)) return false;
  const GText disposition(given);
  return disposition && g_ascii_strcasecmp(disposition.get(), "attachment") == 0;
}

}  // namespace

Downloads::Downloads(WebKitWebView* view, const Prompts& boxes, DeliveryQueue& queue,
                     const bool& attended, std::function<void()> unloaded_started)
    : view_(view),
      boxes_(boxes),
      queue_(queue),
      attended_(attended),
      unloaded_started_(std::move(unloaded_started)) {
  g_object_set_data(G_OBJECT(view_), kDownloadsKey, this);
}

Downloads::~Downloads() {
  g_object_set_data(G_OBJECT(view_), kDownloadsKey, nullptr);
}

void Downloads::DecideResponse(WebKitResponsePolicyDecision* decision) {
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

void Downloads::ContextDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  const auto layer = static_cast<std::weak_ptr<BrowserCommons>*>(data)->lock();
  WebKitWebView* view = webkit_download_get_web_view(download);
  Guarded([&] {
    if (Downloads* downloads = DownloadsOf(view)) {
      downloads->Started(download);
      return;
    }
    // A view of the layer's own pop-up windows, or none: asked in the window it is in.
    if (!layer || !layer->prompts.download) {
      webkit_download_cancel(download);
      return;
    }
    const std::weak_ptr<BrowserCommons> weak = layer;
    EngineDownload::Follow(download, [weak](const std::shared_ptr<EngineDownload>& named) {
      const auto alive = weak.lock();
      if (!alive || !alive->prompts.download) return named->Cancel();
      // The view's window as it is now: it may have closed since the download began.
      alive->prompts.download(WindowOf(named->View()), named);
    });
  });
}

void Downloads::Started(WebKitDownload* download) {
  if (!attended_) {
    webkit_download_cancel(download);
    return;
  }
  // A response of ours ended its load already; a link that asks to be saved began none.
  if (response_downloads_ > 0) {
    --response_downloads_;
  } else {
    unloaded_started_();
  }
  const auto link = link_.Get();
  EngineDownload::Follow(download, [link](const std::shared_ptr<EngineDownload>& named) {
    Downloads* downloads = *link;
    if (!downloads) return named->Cancel();
    downloads->queue_.Post([downloads, named] { downloads->Offer(named); });
  });
}

void Downloads::Offer(const DownloadPtr& download) {
  if (!boxes_.download) return download->Cancel();
  boxes_.download(WindowOf(view_), download);
}

}  // namespace browser::webkit

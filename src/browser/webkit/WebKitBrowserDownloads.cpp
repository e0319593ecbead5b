#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "browser/webkit/EngineDownload.h"

namespace browser::webkit {

namespace {

WebKitBrowser* BrowserOf(WebKitWebView* view) {
  if (!view) return nullptr;
  const auto* link = static_cast<std::shared_ptr<WeakBrowser>*>(
      g_object_get_data(G_OBJECT(view), kWeakBrowserKey));
  return link ? (*link)->browser : nullptr;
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
  const auto layer = static_cast<std::weak_ptr<BrowserCommons>*>(data)->lock();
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
    const std::weak_ptr<BrowserCommons> weak = layer;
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
    Deliver(loads_.FileDownloadStarted());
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

}  // namespace browser::webkit

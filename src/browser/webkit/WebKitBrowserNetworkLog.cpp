// The network log's recording: the engine's facts about each request of the page and its frames
// for the log, from the top-level load's start to the next one's.
#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"

#include <cstdlib>

namespace browser::webkit {

namespace {

// The name under which a resource carries its LogWatch, which ties the watch's lifetime to the
// resource's.
constexpr const char* kLogWatchKey = "keshie-log-watch";

NetworkHeaders HeadersOf(SoupMessageHeaders* headers) {
  NetworkHeaders list;
  if (!headers) return list;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  // A header sent several times, such as Set-Cookie, gives one entry for each value.
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    list.push_back({name ? name : "", value ? value : ""});
  }
  return list;
}

NetworkResponse ResponseOf(WebKitURIResponse* response) {
  NetworkResponse answer;
  const guint status = webkit_uri_response_get_status_code(response);
  answer.status = static_cast<int>(status);
  // The phrase is the library's standard one for the code, not the server's own text: 404 gives
  // "Not Found". A status of 0, where there is no HTTP status, gives an empty reason.
  const char* phrase = status ? soup_status_get_phrase(status) : nullptr;
  answer.reason = phrase ? phrase : "";
  const char* type = webkit_uri_response_get_mime_type(response);
  answer.mime_type = type ? type : "";
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  answer.headers = HeadersOf(headers);
  // The engine's length is 0 both for an empty body and for one of no stated length.
  if (const char* length =
          headers ? soup_message_headers_get_one(headers, "Content-Length") : nullptr) {
    char* end = nullptr;
    const long long value = std::strtoll(length, &end, 10);
    // "1200" gives 1200. Text without leading digits leaves `end` at the start, and a negative
    // number is refused; both leave the length unset, which keeps "not stated" apart from 0.
    if (end != length && value >= 0) answer.content_length = value;
  }
  return answer;
}

std::string MethodOf(WebKitURIRequest* request) {
  const char* method = webkit_uri_request_get_http_method(request);
  return method ? method : "GET";
}

std::string UriOf(WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  return uri ? uri : "";
}

}  // namespace

// A request of the page, from its start to its end.
struct WebKitBrowser::LogWatch {
  // The resource can outlive the control, so the handlers go through the link and do nothing for
  // the log once `browser` is null.
  std::shared_ptr<WeakBrowser> link;
  EntryTicket ticket;
  std::optional<std::string> error;
  bool responded = false;  // the entry has its response
};

void WebKitBrowser::LogLoadStarted(const std::string& url) {
  // The error page shown for a failed load stands in for it: the failed load's page goes on.
  if (!layer_->network_logs || failures_.ErrorPageLoading()) return;
  // Written before the state below is cleared and the log turns to the new page.
  if (log_files_) WriteLogFile();
  // Changes at the start of a load and again at its commit, so a number taken for an earlier
  // document no longer matches.
  ++log_document_;
  log_readable_ = false;
  log_time_origin_.reset();
  log_resources_.clear();
  network_log_.PageStarted(url, NetworkLog::WallClock::now());
}

void WebKitBrowser::LogCommitted() {
  if (!layer_->network_logs) return;
  ++log_document_;
  // When the error page commits, its document is not the logged page's: the log keeps the failed
  // address, and the document is marked as not readable.
  log_readable_ = !failures_.ErrorPageLoading();
  const char* uri = webkit_web_view_get_uri(view_.get());
  if (log_readable_ && uri) network_log_.PageCommitted(uri);
}

void WebKitBrowser::ViewResourceLogged(WebKitWebView*, WebKitWebResource* resource,
                                       WebKitURIRequest* request, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] { browser->LogResourceStarted(resource, request); });
}

void WebKitBrowser::LogResourceStarted(WebKitWebResource* resource, WebKitURIRequest* request) {
  if (failures_.ErrorPageLoading()) return;
  const std::string url = UriOf(request);
  // What the engine makes of itself goes over no network.
  if (url.starts_with("about:") || url.starts_with("data:")) return;
  // The view's main resource is the top-level document; a frame's document counts as an ordinary
  // request.
  const bool document = webkit_web_view_get_main_resource(view_.get()) == resource;
  auto watch = std::make_unique<LogWatch>();
  watch->link = link_;
  watch->ticket = network_log_.RequestStarted(
      MethodOf(request), url, HeadersOf(webkit_uri_request_get_http_headers(request)), document,
      NetworkLog::WallClock::now(), NetworkLog::Clock::now());
  // No entry was made: the watch is freed here, before any handler holds a pointer to it.
  if (watch->ticket.entry == NetworkLog::kNoEntry) return;
  // This reference keeps the resource, and the watch attached to it below, alive after its load
  // ends, until the next page's start clears the map.
  log_resources_.emplace(watch->ticket.resource, GObjectRef<WebKitWebResource>::Share(resource));
  g_signal_connect(resource, "sent-request", G_CALLBACK(&WebKitBrowser::LoggedRequestSent),
                   watch.get());
  g_signal_connect(resource, "notify::response", G_CALLBACK(&WebKitBrowser::LoggedResponse),
                   watch.get());
  g_signal_connect(resource, "failed", G_CALLBACK(&WebKitBrowser::LoggedFailed), watch.get());
  g_signal_connect(resource, "finished", G_CALLBACK(&WebKitBrowser::LoggedFinished), watch.get());
  // Ownership passes to the resource, which deletes the watch when it is itself destroyed. The
  // handlers above hold the same plain pointer and so never outlast it.
  g_object_set_data_full(G_OBJECT(resource), kLogWatchKey, watch.release(),
                         [](gpointer held) { delete static_cast<LogWatch*>(held); });
}

void WebKitBrowser::LoggedRequestSent(WebKitWebResource*, WebKitURIRequest* request,
                                      WebKitURIResponse* redirect, gpointer data) {
  auto* watch = static_cast<LogWatch*>(data);
  WebKitBrowser* browser = watch->link->browser;
  if (!browser) return;
  Guarded([&] {
    NetworkHeaders headers = HeadersOf(webkit_uri_request_get_http_headers(request));
    // Without a redirect response this is the entry's own request going out, and only its final
    // headers are added.
    if (!redirect) {
      browser->network_log_.RequestSent(watch->ticket, std::move(headers));
      return;
    }
    // A redirect closes one entry and opens another, so the ticket is replaced and the new entry
    // has no response yet. A 302 from A to B leaves A with the 302 and B waiting for its own
    // answer.
    watch->responded = false;
    watch->ticket = browser->network_log_.Redirected(
        watch->ticket, ResponseOf(redirect), MethodOf(request), UriOf(request), std::move(headers),
        NetworkLog::WallClock::now(), NetworkLog::Clock::now());
  });
}

void WebKitBrowser::LoggedResponse(WebKitWebResource* resource, GParamSpec*, gpointer data) {
  auto* watch = static_cast<LogWatch*>(data);
  WebKitBrowser* browser = watch->link->browser;
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  if (!browser || !response) return;
  Guarded([&] {
    browser->network_log_.Responded(watch->ticket, ResponseOf(response));
    watch->responded = true;
  });
}

void WebKitBrowser::LoggedFailed(WebKitWebResource*, GError* error, gpointer data) {
  // "finished" follows, and ends the entry.
  auto* watch = static_cast<LogWatch*>(data);
  // Set even without a message, so that the entry still ends as a failure.
  watch->error = error && error->message ? error->message : "";
}

void WebKitBrowser::LoggedFinished(WebKitWebResource* resource, gpointer data) {
  auto* watch = static_cast<LogWatch*>(data);
  // All four handlers share this data pointer, so one call removes them all, even when the control
  // has gone.
  g_signal_handlers_disconnect_by_data(resource, data);
  WebKitBrowser* browser = watch->link->browser;
  if (!browser) return;
  Guarded([&] {
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    // Catches a response that was never recorded through the notification; it must go in before
    // the entry is ended. A status of 0 is not recorded here.
    if (!watch->responded && response && webkit_uri_response_get_status_code(response) != 0) {
      browser->network_log_.Responded(watch->ticket, ResponseOf(response));
    }
    browser->network_log_.Ended(watch->ticket, watch->error, NetworkLog::Clock::now());
  });
}

}  // namespace browser::webkit

/*
 * Hooks the view's load signal and follows each resource from there with signal handlers of its
 * own. Started asks the report and the log whether they want the resource, and if either does,
 * hangs a Record on the resource object and passes its address to the handlers. The request,
 * response and failure handlers update that record or the log's entry, and the finish handler
 * takes the handlers off and closes both accounts. A resource may outlast the browser, so the
 * resource handlers that need the watcher look at the record's link first.
 */
#include "browser/webkit/PageResources.h"

#include "browser/BlockRules.h"
#include "browser/Guard.h"
#include "browser/webkit/NetworkLogKeeper.h"
#include "browser/webkit/ReportKeeper.h"
#include "browser/webkit/RequestBlocking.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace browser::webkit {

namespace {

// Where a resource keeps its record.
constexpr const char* kRecordKey = "keshie-resource-record";

// Null headers give an empty list. A name that occurs twice, such as Set-Cookie, gives two
// entries, in the order the iterator meets them.
NetworkHeaders HeadersOf(SoupMessageHeaders* headers) {
  NetworkHeaders list;
  if (!headers) return list;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    list.push_back({name ? name : "", value ? value : ""});
  }
  return list;
}

// The answer's status, its reason and the type, which the report and the log both give.
NetworkResponse AnswerOf(WebKitURIResponse* response) {
  NetworkResponse answer;
  const guint status = webkit_uri_response_get_status_code(response);
  answer.status = static_cast<int>(status);
  // This is the library's stock phrase for the code, not the words the server sent: 404 gives "Not
  // Found" whatever the status line said. Status 0 is not looked up and leaves the reason empty.
  const char* phrase = status ? soup_status_get_phrase(status) : nullptr;
  answer.reason = phrase ? phrase : "";
  const char* type = webkit_uri_response_get_mime_type(response);
  answer.mime_type = type ? type : "";
  return answer;
}

NetworkResponse ResponseOf(WebKitURIResponse* response) {
  NetworkResponse answer = AnswerOf(response);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  answer.headers = HeadersOf(headers);
  // The engine's length is 0 both for an empty body and for one of no stated length.
  if (const char* length =
          headers ? soup_message_headers_get_one(headers, "Content-Length") : nullptr) {
    // strtoll leaves `end` at the start when it finds no digits, so "abc" sets no length, and
    // neither does "-5"; "1234" gives 1234, and "0" gives a stated length of 0.
    char* end = nullptr;
    const long long value = std::strtoll(length, &end, 10);
    if (end != length && value >= 0) answer.content_length = value;
  }
  return answer;
}

// The engine may have no method to give, and the log still needs one, so GET stands in.
std::string MethodOf(WebKitURIRequest* request) {
  const char* method = webkit_uri_request_get_http_method(request);
  return method ? method : "GET";
}

std::string UriOf(WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  return uri ? uri : "";
}

}  // namespace

// A request of the page, from its start to its end: what the report and the log make of it.
struct PageResources::Record {
  // Not owned, and gone with the browser: read it after `link` has shown that the browser is
  // there. The link is shared, so it can still be asked then.
  PageResources* watcher = nullptr;
  std::shared_ptr<WeakBrowser> link;
  std::optional<ResourceTicket> report;  // none for one the report does not count
  std::optional<EntryTicket> log;        // none for one the log does not keep
  std::optional<std::string> error;
  bool cancelled = false;  // the page went on without it
  bool blocked = false;    // the content blockers stopped it on a redirect
  bool responded = false;  // the log's entry has its response
};

PageResources::PageResources(WebKitWebView* view, GCancellable* cancellable,
                             std::shared_ptr<WeakBrowser> link)
    : view_(view), cancellable_(cancellable), link_(std::move(link)) {}

// Handlers on resources still loading stay connected. They turn back at the link check, except
// ResourceFailed, which has no check because it touches nothing but its record.
PageResources::~PageResources() {
  // Destroying the view drops its handlers.
  if (load_started_ && g_signal_handler_is_connected(view_, load_started_)) {
    g_signal_handler_disconnect(view_, load_started_);
  }
}

// Call it once: a second call would connect a second handler and overwrite the one id that the
// destructor can disconnect.
void PageResources::Watch(ReportKeeper* report, NetworkLogKeeper* log) {
  report_ = report;
  log_ = log;
  if (!report_ && !log_) return;
  load_started_ = g_signal_connect(view_, "resource-load-started",
                                   G_CALLBACK(&PageResources::ViewResourceLoadStarted), this);
}

void PageResources::ViewResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                            WebKitURIRequest* request, gpointer self) {
  auto* watcher = static_cast<PageResources*>(self);
  Guarded([&] { watcher->Started(resource, request); });
}

void PageResources::Started(WebKitWebResource* resource, WebKitURIRequest* request) {
  const bool main = webkit_web_view_get_main_resource(view_) == resource;
  auto record = std::make_unique<Record>();
  record->watcher = this;
  record->link = link_;
  // The report is asked about every resource, whatever its address, while the log first filters by
  // address; so a record may hold either ticket alone.
  if (report_) record->report = report_->ResourceAsked(main);
  if (log_) {
    const std::string url = UriOf(request);
    if (log_->Logs(url)) {
      const EntryTicket ticket =
          log_->RequestStarted(resource, MethodOf(request), url,
                               HeadersOf(webkit_uri_request_get_http_headers(request)), main);
      // An entry the log refused is stored as no ticket, so later code tests the optional and need
      // not know kNoEntry.
      if (ticket.entry != NetworkLog::kNoEntry) record->log = ticket;
    }
  }
  // Nobody wants this one: the record is freed here, before any handler has its address.
  if (!record->report && !record->log) return;
  // Both handlers use *record->log and the watcher's log_ without a test, so they may be connected
  // only when there is an entry.
  if (record->log) {
    g_signal_connect(resource, "sent-request", G_CALLBACK(&PageResources::ResourceSentRequest),
                     record.get());
    g_signal_connect(resource, "notify::response", G_CALLBACK(&PageResources::ResourceResponded),
                     record.get());
  }
  g_signal_connect(resource, "failed", G_CALLBACK(&PageResources::ResourceFailed), record.get());
  g_signal_connect(resource, "finished", G_CALLBACK(&PageResources::ResourceFinished),
                   record.get());
  // The resource owns the record from here and deletes it when it is itself destroyed, so the
  // address given to the handlers stays good while they can run.
  g_object_set_data_full(G_OBJECT(resource), kRecordKey, record.release(),
                         [](gpointer held) { delete static_cast<Record*>(held); });
}

// Comes once for the first request and again for each redirect. If A answers 302 to B, `redirect`
// is A's 302 and `request` is already B: the response closes A's exchange, and the returned ticket
// stands for B's from then on.
void PageResources::ResourceSentRequest(WebKitWebResource*, WebKitURIRequest* request,
                                        WebKitURIResponse* redirect, gpointer data) {
  auto* record = static_cast<Record*>(data);
  if (!record->link->browser) return;
  NetworkLogKeeper* log = record->watcher->log_;
  Guarded([&] {
    NetworkHeaders headers = HeadersOf(webkit_uri_request_get_http_headers(request));
    if (!redirect) {
      log->RequestSent(*record->log, std::move(headers));
      return;
    }
    // The next exchange has no response yet; a flag left true from the one before would keep
    // Finished from filling it in.
    record->responded = false;
    record->log = log->Redirected(*record->log, ResponseOf(redirect), MethodOf(request),
                                  UriOf(request), std::move(headers));
  });
}

void PageResources::ResourceResponded(WebKitWebResource* resource, GParamSpec*, gpointer data) {
  auto* record = static_cast<Record*>(data);
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  if (!record->link->browser || !response) return;
  Guarded([&] {
    record->watcher->log_->Responded(*record->log, ResponseOf(response));
    record->responded = true;
  });
}

// An error without a message is stored as an empty string, which still marks a failure; no value
// means that the resource did not fail.
void PageResources::ResourceFailed(WebKitWebResource*, GError* error, gpointer data) {
  // "finished" follows, and ends the record.
  auto* record = static_cast<Record*>(data);
  record->cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  record->blocked = IsContentBlockerError(error);
  record->error = error && error->message ? error->message : "";
}

void PageResources::ResourceFinished(WebKitWebResource* resource, gpointer data) {
  auto* record = static_cast<Record*>(data);
  // Matches by the record's address, so it removes however many handlers Started connected. It
  // stands before the link check so that they go even when the browser is gone. The record itself
  // stays until the resource is destroyed.
  g_signal_handlers_disconnect_by_data(resource, data);
  if (!record->link->browser) return;
  Guarded([&] { record->watcher->Finished(resource, *record); });
}

void PageResources::Finished(WebKitWebResource* resource, Record& record) {
  // Null when the request ended before any answer; the report then gets the address, the error and
  // the cancelled flag alone.
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  if (record.report) {
    ResourceEnd end;
    const char* uri = webkit_web_resource_get_uri(resource);
    end.url = uri ? uri : "";
    if (response) {
      NetworkResponse answer = AnswerOf(response);
      end.status = answer.status;
      end.reason = std::move(answer.reason);
      end.mime_type = std::move(answer.mime_type);
      // A length of 0 leaves the size as it was, since it may mean that none was stated.
      if (const guint64 length = webkit_uri_response_get_content_length(response)) {
        end.size = length;
      }
    }
    // For a blocked request the fixed reason replaces the engine's own message; the log below does
    // the same with its own wording.
    end.error = record.blocked ? std::optional<std::string>(kBlockedReason) : record.error;
    end.cancelled = record.cancelled;
    report_->ResourceEnded(*record.report, end);
  }
  if (record.log) {
    // Makes up for a response that ResourceResponded did not deliver, and must come before Ended.
    // The flag keeps a response from being given twice, and a status of 0 is not passed on as an
    // answer.
    if (!record.responded && response && webkit_uri_response_get_status_code(response) != 0) {
      log_->Responded(*record.log, ResponseOf(response));
    }
    log_->Ended(*record.log,
                record.blocked ? std::optional<std::string>(kBlockedLogError) : record.error);
  }
}

}  // namespace browser::webkit

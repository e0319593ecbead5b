/*
 * Feeds the page report's recorder, report_, with what the engine tells of a load: its start,
 * redirects, commit, failure and end, its console lines, its resources, and the navigation timing
 * that a script reads from the page. Work that ends later carries a ticket from the recorder,
 * which goes back with the result, and a shared link whose browser pointer is tested before use.
 * Changes meet in ReportChangedSoon, which turns a burst of them into one announcement through the
 * main loop and then queue_.
 */
#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <glibmm/main.h>

#include <algorithm>

namespace browser::webkit {

namespace {

// Where a resource keeps its watch.
constexpr const char* kResourceWatchKey = "keshie-resource-watch";

// The document's navigation timing and its frame tree, read in the layer's world: every frame
// element in document order, depth first, with the address of its document where the frame is
// of the page's origin and its src otherwise, or while its document has not come yet (the
// frame then holds the blank one it starts with).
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
        if (inner && (inner.location.href !== 'about:blank' || !element.src)) {
          url = inner.location.href;
        }
      } catch (e) {}
      if (frames.length < 50) frames.push({depth, url});
      if (inner) walk(inner, depth + 1);
    }
  };
  walk(document, 1);
  return {timing: entry ? entry.toJSON() : null, frames, count};
})()
)";

// Adopts the reference that the getter hands over. A property that is absent comes back as a
// JavaScript undefined, not as null, so callers test the type as well as the pointer.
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

// The time from one stamp to another, in milliseconds. Stamps of 120 and 180 give 60, and equal
// stamps give 0, which is a known duration and not a missing one. There is none if either stamp is
// missing or the end lies before the start.
std::optional<double> Between(JSCValue* timing, const char* from, const char* to) {
  const auto start = Stamp(timing, from);
  const auto end = Stamp(timing, to);
  if (!start || !end || *end < *start) return std::nullopt;
  return *end - *start;
}

LoadTiming TimingOf(JSCValue* timing) {
  LoadTiming parts;
  const auto count = Member(timing, "redirectCount");
  parts.redirects = count && jsc_value_is_number(count.get())
                        ? static_cast<std::int64_t>(jsc_value_to_double(count.get()))
                        : 0;
  parts.redirect = Between(timing, "redirectStart", "redirectEnd");
  parts.dns = Between(timing, "domainLookupStart", "domainLookupEnd");
  parts.connect = Between(timing, "connectStart", "connectEnd");
  // TLS ends where the connection does, so this span lies inside `connect` and the two must not be
  // added up. Over plain HTTP secureConnectionStart is 0 and there is no span.
  parts.tls = Between(timing, "secureConnectionStart", "connectEnd");
  parts.first_byte = Between(timing, "requestStart", "responseStart");
  parts.response = Between(timing, "responseStart", "responseEnd");
  // This and the load event are points in time counted from the start of the navigation, not spans
  // like the parts above.
  parts.dom_ready = Stamp(timing, "domContentLoadedEventEnd");
  parts.load_event = Stamp(timing, "loadEventEnd");
  // The end stamp stays 0 until the page's load handlers have returned; until then the event's
  // start stands in for it.
  if (!parts.load_event) parts.load_event = Stamp(timing, "loadEventStart");
  return parts;
}

// What the timing script gave.
TimingRead ReadOf(JSCValue* value) {
  TimingRead read;
  if (const auto timing = Member(value, "timing"); timing && jsc_value_is_object(timing.get())) {
    read.timing = TimingOf(timing.get());
  }
  if (const auto frames = Member(value, "frames"); frames && jsc_value_is_array(frames.get())) {
    for (guint i = 0; i < LoadReport::kFramesKept; ++i) {
      const auto frame =
          GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property_at_index(frames.get(), i));
      // Reading past the array's end gives undefined, so with three frames index 3 ends the loop.
      if (!frame || !jsc_value_is_object(frame.get())) break;
      const auto depth = Member(frame.get(), "depth");
      const auto url = Member(frame.get(), "url");
      const GText text(url ? jsc_value_to_string(url.get()) : nullptr);
      read.frames.push_back(
          {depth ? static_cast<int>(jsc_value_to_double(depth.get())) : 1, text ? text.get() : ""});
    }
  }
  // The script counts on after it stops listing: a page with 70 frames gives 70 here, though at
  // most 50 were sent. Without a number, the frames read are counted.
  const auto count = Member(value, "count");
  read.frame_count = count && jsc_value_is_number(count.get())
                         ? static_cast<std::int64_t>(jsc_value_to_double(count.get()))
                         : static_cast<std::int64_t>(read.frames.size());
  return read;
}

}  // namespace

// A resource of the page, from its start to its end.
struct WebKitBrowser::ResourceWatch {
  // Shared, as the resource, and this watch with it, may outlive the browser.
  std::shared_ptr<WeakBrowser> link;
  ResourceTicket ticket;
  bool cancelled = false;
  // Set, even if to an empty text, once the resource has failed; unset means that no failure was
  // told.
  std::optional<std::string> error;
};

// What one run of the timing script carries to TimingAnswered, which owns and frees it.
struct TimingCall {
  std::shared_ptr<WeakBrowser> link;
  ReadTicket ticket;
};

// The page report: the engine's facts for the recorder.

void WebKitBrowser::ReportLoadStarted(const std::string& url) {
  LogLoadStarted(url);
  report_.LoadStarted(url, failures_.ErrorPageLoading());
  ReportChangedSoon();
}

void WebKitBrowser::ReportRedirected(const std::string& url) {
  report_.Redirected(url);
  ReportChangedSoon();
}

void WebKitBrowser::ReportCommitted() {
  LogCommitted();
  // The recorder decides whether the timing is read now: without a ticket ReadTiming does nothing.
  ReadTiming(report_.Committed());
  ReportChangedSoon();
}

void WebKitBrowser::ReportLoadFailed(const GError* error) {
  // `error` must not be null here. Cancellation is passed separately from the text, so the
  // recorder need not tell it from the message.
  report_.LoadFailed(error->message ? error->message : "",
                     g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED));
  ReportChangedSoon();
}

void WebKitBrowser::ReportLoadComplete() {
  LogLoadComplete();
  // No change is announced here; that follows in TimingAnswered, if the recorder takes the result.
  ReadTiming(report_.LoadComplete());
}

void WebKitBrowser::ReportConsoleLine(const ConsoleReport& console) {
  report_.ConsoleReported({console.message, console.source, console.line}, console.script_error);
  ReportChangedSoon();
}

void WebKitBrowser::ReportChangedSoon() {
  // An announcement already on its way will cover this change too, so ten changes before the loop
  // is idle raise one.
  if (report_change_.connected()) return;
  report_change_ = Glib::signal_idle().connect([this] {
    // Cleared before posting, so that a change arriving from now on schedules an announcement of
    // its own.
    report_change_ = {};
    queue_.Post([this] { RaiseReportChanged(); });
    return false;
  });
}

void WebKitBrowser::ViewResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                            WebKitURIRequest*, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    const auto ticket =
        browser->report_.ResourceAsked(webkit_web_view_get_main_resource(view) == resource);
    // Without a ticket the resource is not watched, and its end goes unreported.
    if (!ticket) return;
    auto watch = std::make_unique<ResourceWatch>();
    watch->link = browser->link_;
    watch->ticket = *ticket;
    g_signal_connect(resource, "failed", G_CALLBACK(&WebKitBrowser::ResourceFailed), watch.get());
    g_signal_connect(resource, "finished", G_CALLBACK(&WebKitBrowser::ResourceFinished),
                     watch.get());
    // From here the resource owns the watch and deletes it when it goes itself. The handlers above
    // hold only the bare pointer, which stays valid as long as the resource can emit.
    g_object_set_data_full(G_OBJECT(resource), kResourceWatchKey, watch.release(),
                           [](gpointer held) { delete static_cast<ResourceWatch*>(held); });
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
  // Drops both handlers, so that the resource is counted once. The watch itself stays alive with
  // the resource and can still be read below.
  g_signal_handlers_disconnect_by_data(resource, data);
  WebKitBrowser* browser = watch->link->browser;
  if (!browser) return;
  Guarded([&] { browser->ResourceEnded(resource, *watch); });
}

void WebKitBrowser::ResourceEnded(WebKitWebResource* resource, const ResourceWatch& watch) {
  ResourceEnd end;
  const char* uri = webkit_web_resource_get_uri(resource);
  end.url = uri ? uri : "";
  if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
    const guint status = webkit_uri_response_get_status_code(response);
    end.status = static_cast<int>(status);
    // The phrase is the library's standard one for the code, such as "Not Found" for 404, not the
    // server's own wording. Status 0 means no HTTP status and gets none.
    const char* phrase = status ? soup_status_get_phrase(status) : nullptr;
    end.reason = phrase ? phrase : "";
    const char* type = webkit_uri_response_get_mime_type(response);
    end.mime_type = type ? type : "";
    // The engine gives 0 when the length is missing or wrong, so the size then stays unset instead
    // of reading as empty.
    if (const guint64 length = webkit_uri_response_get_content_length(response)) {
      end.size = length;
    }
  }
  end.error = watch.error;
  end.cancelled = watch.cancelled;
  if (report_.ResourceEnded(watch.ticket, end)) ReportChangedSoon();
}

void WebKitBrowser::ReadReportTiming() {
  if (layer_->load_reports) ReadTiming(report_.TimingAsked());
}

void WebKitBrowser::SetReportTipOpen(bool open) {
  if (layer_->load_reports) report_.TipOpen(open);
}

void WebKitBrowser::ReadTiming(std::optional<ReadTicket> ticket) {
  if (!ticket) return;
  // The link goes along instead of `this`, since the answer may come after the browser has gone.
  auto call = std::make_unique<TimingCall>(TimingCall{link_, *ticket});
  webkit_web_view_evaluate_javascript(view_.get(), kTimingScript, -1, kWorld, nullptr,
                                      cancellable_.get(), &WebKitBrowser::TimingAnswered,
                                      call.release());
}

void WebKitBrowser::TimingAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  // Owned again before anything else, so that each return below frees it.
  std::unique_ptr<TimingCall> call(static_cast<TimingCall*>(data));
  GErrorOwner error;
  const auto value = GObjectRef<JSCValue>::Adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.Out()));
  WebKitBrowser* browser = call->link->browser;
  // A failed or cancelled run gives no value, and the report keeps what it had.
  if (!browser || !value || !jsc_value_is_object(value.get())) return;
  Guarded([&] {
    if (browser->report_.TimingResult(call->ticket, ReadOf(value.get()))) {
      browser->ReportChangedSoon();
    }
  });
}

}  // namespace browser::webkit

#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"

#include <glibmm/main.h>

#include <algorithm>

namespace browser::webkit {

namespace {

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
  std::shared_ptr<WeakBrowser> link;
  std::uint64_t load = 0;
  bool main = false;
  bool cancelled = false;
  std::optional<std::string> error;
};

struct TimingCall {
  std::shared_ptr<WeakBrowser> link;
  std::uint64_t load = 0;
};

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

}  // namespace browser::webkit

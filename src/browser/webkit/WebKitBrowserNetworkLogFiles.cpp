// The network log's files: the page's resource timing read into the log, the log saved where
// the user chose with or without the response bodies, and the files of the folder for them.
#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <glibmm/main.h>

#include <algorithm>
#include <iostream>

namespace browser::webkit {

namespace {

// The page's navigation and resource timing, read in the layer's world, of the top document and
// of every frame of its origin (another origin's frames cannot be read). Each row: address,
// whether it is the top document's own, start since the top's time origin, duration, then the
// stamps and sizes, -1 where the engine gives none, and the protocol.
constexpr const char* kLogTimingScript = R"(
(() => {
  const origin = performance.timeOrigin;
  const stamp = (value) => (typeof value === 'number' && value > 0 ? value : -1);
  const size = (value) => (typeof value === 'number' ? value : -1);
  const rows = [];
  const add = (entry, shift, document) => {
    // Without Timing-Allow-Origin another origin's resource gives zeros for all but its start
    // and duration; a document's zeros are true ones (its stamps count from its own start).
    const detailed =
        entry.entryType === 'navigation' || entry.requestStart > 0 || entry.responseStart > 0;
    const at = (value) => (detailed && typeof value === 'number' ? value : -1);
    // A document's duration runs to the end of its load event; its exchange ends before.
    const duration = entry.entryType === 'navigation' && entry.responseEnd > 0
        ? entry.responseEnd - entry.startTime : entry.duration;
    rows.push([entry.name, document, entry.startTime + shift, duration,
               at(entry.domainLookupStart), at(entry.domainLookupEnd), at(entry.connectStart),
               at(entry.connectEnd), at(entry.secureConnectionStart), at(entry.requestStart),
               at(entry.responseStart), at(entry.responseEnd), size(entry.transferSize),
               size(entry.encodedBodySize), size(entry.decodedBodySize),
               entry.nextHopProtocol || '']);
  };
  const walk = (view, top) => {
    let timing;
    try {
      timing = view.performance;
      timing.timeOrigin;
    } catch (e) {
      return;
    }
    const shift = timing.timeOrigin - origin;
    for (const entry of timing.getEntriesByType('navigation')) add(entry, shift, top);
    for (const entry of timing.getEntriesByType('resource')) add(entry, shift, false);
    for (let i = 0; i < view.frames.length; ++i) walk(view.frames[i], false);
  };
  walk(window, true);
  const page = performance.getEntriesByType('navigation')[0];
  return {origin, title: document.title, contentLoad: page ? stamp(page.domContentLoadedEventStart) : -1,
          load: page ? stamp(page.loadEventStart) : -1, rows};
})()
)";

GObjectRef<JSCValue> Member(JSCValue* object, const char* name) {
  return GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property(object, name));
}

GObjectRef<JSCValue> At(JSCValue* array, guint index) {
  return GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property_at_index(array, index));
}

double Number(const GObjectRef<JSCValue>& value) {
  return value && jsc_value_is_number(value.get()) ? jsc_value_to_double(value.get()) : -1;
}

std::string Text(const GObjectRef<JSCValue>& value) {
  if (!value || !jsc_value_is_string(value.get())) return "";
  const GText text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

ResourceTiming TimingOf(JSCValue* row) {
  ResourceTiming timing;
  timing.url = Text(At(row, 0));
  const auto top = At(row, 1);
  timing.document = top && jsc_value_to_boolean(top.get());
  timing.start = Number(At(row, 2));
  timing.duration = Number(At(row, 3));
  timing.dns_start = Number(At(row, 4));
  timing.dns_end = Number(At(row, 5));
  timing.connect_start = Number(At(row, 6));
  timing.connect_end = Number(At(row, 7));
  timing.secure_start = Number(At(row, 8));
  timing.request_start = Number(At(row, 9));
  timing.response_start = Number(At(row, 10));
  timing.response_end = Number(At(row, 11));
  timing.transfer_size = static_cast<std::int64_t>(Number(At(row, 12)));
  timing.encoded_size = static_cast<std::int64_t>(Number(At(row, 13)));
  timing.decoded_size = static_cast<std::int64_t>(Number(At(row, 14)));
  timing.protocol = Text(At(row, 15));
  return timing;
}

// How long a page that is going may take to give its last timing before its file is written.
constexpr unsigned kLastTimingMs = 1000;

// Bodies are asked for one at a time, so that no more than a file holds is ever in memory.
struct BodyCall {
  std::shared_ptr<WeakBrowser> link;
  std::string path;
  Browser::SaveDone done;
  NetworkLog log;
  std::map<std::uint64_t, GObjectRef<WebKitWebResource>> resources;
  std::vector<HarBody> bodies;
  std::size_t kept = 0;  // bytes of the bodies so far
  HarMaker maker;
};

void SaveNow(const std::string& path, const std::string& text, const Browser::SaveDone& done) {
  std::optional<std::string> error;
  try {
    WriteHarFile(path, text);
  } catch (const Error& failure) {
    error = failure.what();
  }
  if (done) done(error);
}

void NextBody(std::unique_ptr<BodyCall> call);

// The engine gives one zero byte where it holds no body (it holds none for the answers of the
// page's fetch() and XMLHttpRequest, of a subresource whose status is an error, and of a
// frame's document) and for an empty one: the entry's sizes tell which, where they are known.
HarBody BodyGiven(const guchar* data, gsize length, const NetworkEntry& entry) {
  const bool stand_in = data && length == 1 && data[0] == 0;
  const auto sized = [&](std::int64_t size) {
    return entry.content_size == size || entry.response.content_length == size;
  };
  if (!data || (stand_in && sized(0))) return {std::string(), ""};
  if (stand_in && !sized(1)) {
    return {std::nullopt, "引擎未保留（脚本请求的响应、出错的子资源和框架的文档，引擎都不留）"};
  }
  return {std::string(reinterpret_cast<const char*>(data), length), ""};
}

void BodyRead(GObject* resource, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyCall> call(static_cast<BodyCall*>(data));
  GErrorOwner error;
  gsize length = 0;
  const std::unique_ptr<guchar, GFree> bytes(webkit_web_resource_get_data_finish(
      WEBKIT_WEB_RESOURCE(resource), result, &length, error.Out()));
  HarBody& body = call->bodies.back();
  if (error) {
    body.missing = error->message ? error->message : "引擎未保留";
  } else {
    body = BodyGiven(bytes.get(), length, call->log.Entries()[call->bodies.size() - 1]);
    if (body.data) call->kept += body.data->size();
  }
  Guarded([&] { NextBody(std::move(call)); });
}

void NextBody(std::unique_ptr<BodyCall> call) {
  const auto& entries = call->log.Entries();
  while (call->bodies.size() < entries.size()) {
    const std::size_t i = call->bodies.size();
    const NetworkEntry& entry = entries[i];
    call->bodies.emplace_back();
    HarBody& body = call->bodies.back();
    // A redirect's answer and a failure have no body to keep.
    if (!entry.redirect_url.empty() || entry.error) continue;
    if (!entry.ended) {
      body.missing = "请求尚未结束";
      continue;
    }
    if (call->kept >= kHarBodyBytes) {
      body.missing = "文件中的响应内容已达 10 MB";
      continue;
    }
    const auto resource = call->resources.find(entry.resource);
    if (resource == call->resources.end() || !call->link->browser) {
      body.missing = "引擎未保留";
      continue;
    }
    WebKitWebResource* held = resource->second.get();
    webkit_web_resource_get_data(held, nullptr, &BodyRead, call.release());
    return;
  }
  if (!call->link->browser) return;
  SaveNow(call->path, HarText(call->log, call->maker, &call->bodies), call->done);
}

}  // namespace

// A read of the page's timing, and what follows it.
struct WebKitBrowser::PendingLog {
  // The shown page's read: applied to the browser's log while the document is the one asked.
  std::optional<std::uint64_t> document;
  // A page that is going: its log, and its document's time origin, which the answer must match.
  std::optional<NetworkLog> log;
  std::optional<double> time_origin;
  std::function<void(PendingLog&)> then;
  sigc::connection deadline;
  bool done = false;
};

struct LogTimingCall {
  std::shared_ptr<WeakBrowser> link;
  std::shared_ptr<void> pending;
};

HarMaker WebKitBrowser::Maker() const {
  HarMaker maker = layer_->har_maker;
  maker.engine = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                 std::to_string(webkit_get_minor_version()) + "." +
                 std::to_string(webkit_get_micro_version());
  return maker;
}

std::string WebKitBrowser::NetworkLogName() const {
  return HarFileName(network_log_.Page().url, network_log_.Page().started);
}

void WebKitBrowser::ReadLogTiming(std::shared_ptr<PendingLog> pending) {
  auto* call = new LogTimingCall{link_, pending};
  webkit_web_view_evaluate_javascript(view_.get(), kLogTimingScript, -1, kWorld, nullptr,
                                      cancellable_.get(), &WebKitBrowser::LogTimingAnswered, call);
}

void WebKitBrowser::LogTimingAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LogTimingCall> call(static_cast<LogTimingCall*>(data));
  auto pending = std::static_pointer_cast<PendingLog>(call->pending);
  GErrorOwner error;
  const auto value = GObjectRef<JSCValue>::Adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.Out()));
  WebKitBrowser* browser = call->link->browser;
  if (!browser || pending->done) return;
  Guarded([&] {
    NetworkLog* log = nullptr;
    const double origin = value ? Number(Member(value.get(), "origin")) : -1;
    if (pending->log) {
      if (pending->time_origin && origin == *pending->time_origin) log = &*pending->log;
    } else if (pending->document == browser->log_document_ && browser->log_readable_) {
      log = &browser->network_log_;
      browser->log_time_origin_ = origin;
    }
    if (log && value && jsc_value_is_object(value.get())) {
      if (const auto title = Member(value.get(), "title");
          title && jsc_value_is_string(title.get())) {
        log->PageTitled(Text(title));
      }
      log->PageTimed(Number(Member(value.get(), "contentLoad")),
                     Number(Member(value.get(), "load")));
      std::vector<ResourceTiming> timings;
      if (const auto rows = Member(value.get(), "rows"); rows && jsc_value_is_array(rows.get())) {
        for (guint i = 0;; ++i) {
          const auto row = At(rows.get(), i);
          if (!row || !jsc_value_is_array(row.get())) break;
          timings.push_back(TimingOf(row.get()));
        }
      }
      log->Timed(timings);
    }
    pending->done = true;
    pending->deadline.disconnect();
    if (pending->then) pending->then(*pending);
  });
}

void WebKitBrowser::LogLoadComplete() {
  // Files are written when the page goes, when it may no longer answer: its timing is read now.
  if (!layer_->network_logs || !log_files_ || !log_readable_) return;
  auto pending = std::make_shared<PendingLog>();
  pending->document = log_document_;
  ReadLogTiming(std::move(pending));
}

void WebKitBrowser::SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) {
  if (log_readable_ && document_shown_) network_log_.PageTitled(document_shown_->title);
  auto pending = std::make_shared<PendingLog>();
  pending->document = log_document_;
  pending->then = [this, path, bodies, done = std::move(done)](PendingLog&) {
    if (!bodies) {
      SaveNow(path, HarText(network_log_, Maker()), done);
      return;
    }
    auto call = std::make_unique<BodyCall>();
    call->link = link_;
    call->path = path;
    call->done = done;
    call->log = network_log_;
    call->resources = log_resources_;
    call->maker = Maker();
    NextBody(std::move(call));
  };
  if (log_readable_) {
    ReadLogTiming(std::move(pending));
    return;
  }
  // Nothing to read: the page's document is not shown (yet).
  pending->done = true;
  auto link = link_;
  Glib::signal_idle().connect_once([link, pending] {
    if (link->browser) Guarded([&] { pending->then(*pending); });
  });
}

void WebKitBrowser::WriteLogFile(bool tell, bool read) {
  const NetworkPage& page = network_log_.Page();
  if (network_log_.Entries().empty() || page.url.empty() || page.url.starts_with("about:")) return;
  if (log_readable_ && document_shown_) network_log_.PageTitled(document_shown_->title);
  auto pending = std::make_shared<PendingLog>();
  pending->log = network_log_;
  pending->time_origin = log_time_origin_;
  pending->then = [this](PendingLog& done) { WritePendingLog(done); };
  // Its document may still answer for the requests made since its load: while it is shown, it
  // is the document that the next load replaces.
  if (!read || !log_readable_ || !log_time_origin_) {
    pending->done = true;
    WritePendingLog(*pending, tell);
    return;
  }
  pending_logs_.erase(std::remove_if(pending_logs_.begin(), pending_logs_.end(),
                                     [](const auto& weak) { return weak.expired(); }),
                      pending_logs_.end());
  pending_logs_.push_back(pending);
  pending->deadline = Glib::signal_timeout().connect(
      [this, pending] {
        pending->done = true;
        Guarded([&] { WritePendingLog(*pending); });
        return false;
      },
      kLastTimingMs);
  ReadLogTiming(std::move(pending));
}

void WebKitBrowser::WritePendingLog(PendingLog& pending, bool tell) {
  if (!pending.log || !layer_->network_log_folder) return;
  const NetworkLog log = std::move(*pending.log);
  pending.log.reset();
  try {
    WriteNewHarFile(*layer_->network_log_folder, HarFileName(log.Page().url, log.Page().started),
                    HarText(log, Maker()));
  } catch (const Error& failure) {
    const std::string reason = std::string("无法写入网络日志：") + failure.what();
    std::cerr << layer_->har_maker.creator << "：" << reason << "\n";
    if (tell) queue_.Post([this, reason] { RaiseNetworkLogNotWritten(reason); });
  }
}

void WebKitBrowser::WriteNetworkLogsAtEnd() {
  for (const auto& weak : pending_logs_) {
    if (const auto pending = weak.lock(); pending && !pending->done) {
      pending->done = true;
      pending->deadline.disconnect();
      WritePendingLog(*pending, false);
    }
  }
  pending_logs_.clear();
  if (log_files_) WriteLogFile(false, false);
}

}  // namespace browser::webkit

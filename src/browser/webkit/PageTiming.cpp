// The page's timing, read for the report and the network log by one script in the layer's
// world: a part for each that asked.
#include "browser/webkit/PageResources.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "browser/webkit/WebKitBrowserInternal.h"

#include <string>
#include <utility>
#include <vector>

namespace browser::webkit {

namespace {

// Called with (report, log), whether each part is wanted.
// The report's part: the document's navigation timing and its frame tree: every frame element in
// document order, depth first, with the address of its document where the frame is of the page's
// origin and its src otherwise, or while its document has not come yet (the frame then holds the
// blank one it starts with).
// The log's part: the navigation and resource timing of the top document and of every frame of
// its origin (another origin's frames cannot be read). Each row: address, whether it is the top
// document's own, start since the top's time origin, duration, then the stamps and sizes, -1
// where the engine gives none, and the protocol.
constexpr const char* kTimingScript = R"(
((report, log) => {
  const answer = {};
  if (report) {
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
    answer.report = {timing: entry ? entry.toJSON() : null, frames, count};
  }
  if (log) {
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
    answer.log = {origin, title: document.title,
                  contentLoad: page ? stamp(page.domContentLoadedEventStart) : -1,
                  load: page ? stamp(page.loadEventStart) : -1, rows};
  }
  return answer;
}))";

// The engine returns a new reference, which the result takes over. A property that does not exist
// comes back as JavaScript's undefined and not as null, so callers test the type as well as the
// pointer.
GObjectRef<JSCValue> Member(JSCValue* object, const char* name) {
  return GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property(object, name));
}

// An index past the end gives undefined too; the loops below rely on that to find the end of an
// array.
GObjectRef<JSCValue> At(JSCValue* array, guint index) {
  return GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property_at_index(array, index));
}

// Gives -1 for anything that is not a number, the same mark the script writes for a value the
// engine lacks, so readers have one case to handle.
double Number(const GObjectRef<JSCValue>& value) {
  return value && jsc_value_is_number(value.get()) ? jsc_value_to_double(value.get()) : -1;
}

// The type is tested first because the conversion would turn undefined into the word "undefined".
std::string Text(const GObjectRef<JSCValue>& value) {
  if (!value || !jsc_value_is_string(value.get())) return "";
  const GText text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

// A timestamp of the navigation timing; none for a part the engine did not give (0).
std::optional<double> Stamp(JSCValue* timing, const char* name) {
  const auto value = Member(timing, name);
  if (!value || !jsc_value_is_number(value.get())) return std::nullopt;
  const double stamp = jsc_value_to_double(value.get());
  if (stamp <= 0) return std::nullopt;
  return stamp;
}

// The length of a phase, or none if a stamp is missing or the two are out of order. With
// requestStart 120 and responseStart 185 it gives 65. Equal stamps give 0, which is a real answer:
// a reused connection has no connect time, but its phase is known.
std::optional<double> Between(JSCValue* timing, const char* from, const char* to) {
  const auto start = Stamp(timing, from);
  const auto end = Stamp(timing, to);
  if (!start || !end || *end < *start) return std::nullopt;
  return *end - *start;
}

// Takes the navigation entry as its toJSON gave it, so the names here are those of the browser's
// Navigation Timing interface. A part that cannot be worked out stays empty without affecting the
// others.
LoadTiming LoadTimingOf(JSCValue* timing) {
  LoadTiming parts;
  const auto count = Member(timing, "redirectCount");
  parts.redirects = count && jsc_value_is_number(count.get())
                        ? static_cast<std::int64_t>(jsc_value_to_double(count.get()))
                        : 0;
  parts.redirect = Between(timing, "redirectStart", "redirectEnd");
  parts.dns = Between(timing, "domainLookupStart", "domainLookupEnd");
  parts.connect = Between(timing, "connectStart", "connectEnd");
  // Lies within the connect phase and must not be added to it: connectStart 50,
  // secureConnectionStart 62 and connectEnd 90 give 40 for connect and 28 for tls.
  parts.tls = Between(timing, "secureConnectionStart", "connectEnd");
  parts.first_byte = Between(timing, "requestStart", "responseStart");
  parts.response = Between(timing, "responseStart", "responseEnd");
  // This and the load event are points in time, counted in milliseconds from the start of the
  // navigation, while the parts above are lengths.
  parts.dom_ready = Stamp(timing, "domContentLoadedEventEnd");
  parts.load_event = Stamp(timing, "loadEventEnd");
  // The end stamp is 0 until the page's load handlers have returned; a read made before that uses
  // the start of the event.
  if (!parts.load_event) parts.load_event = Stamp(timing, "loadEventStart");
  return parts;
}

// The report's part of the answer.
TimingRead ReportReadOf(JSCValue* value) {
  TimingRead read;
  // The script sends null when the page has no navigation entry. Null is not an object, so the
  // timing is left out while the frames are still read.
  if (const auto timing = Member(value, "timing"); timing && jsc_value_is_object(timing.get())) {
    read.timing = LoadTimingOf(timing.get());
  }
  if (const auto frames = Member(value, "frames"); frames && jsc_value_is_array(frames.get())) {
    // The script stops its list at 50 frames and this loop at kFramesKept, so the smaller of the
    // two decides. A shorter list ends at the first item that is not an object.
    for (guint i = 0; i < LoadReport::kFramesKept; ++i) {
      const auto frame = At(frames.get(), i);
      if (!frame || !jsc_value_is_object(frame.get())) break;
      const auto depth = Member(frame.get(), "depth");
      const auto url = Member(frame.get(), "url");
      const GText text(url ? jsc_value_to_string(url.get()) : nullptr);
      // Depth 1 is a frame directly in the top document, as the script's walk starts there; a
      // frame inside that one has depth 2.
      read.frames.push_back(
          {depth ? static_cast<int>(jsc_value_to_double(depth.get())) : 1, text ? text.get() : ""});
    }
  }
  const auto count = Member(value, "count");
  // The script counts on after its list is full: a page with 70 frames gives at most 50 items here
  // but a count of 70. The list's size serves if no count came.
  read.frame_count = count && jsc_value_is_number(count.get())
                         ? static_cast<std::int64_t>(jsc_value_to_double(count.get()))
                         : static_cast<std::int64_t>(read.frames.size());
  return read;
}

// The indexes follow the order of rows.push in the script's `add`; a column added or moved there
// must be changed here as well.
ResourceTiming ResourceTimingOf(JSCValue* row) {
  ResourceTiming timing;
  timing.url = Text(At(row, 0));
  const auto top = At(row, 1);
  timing.document = top && jsc_value_to_boolean(top.get());
  // The script has moved this to the top document's clock. In a frame whose time origin is 300 ms
  // after the top's, a resource that starts at 50 has a start of 350. The stamps from index 4 to
  // 11 are not moved and keep the frame's own clock.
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
  // The mark -1 survives the conversion, and a size of 0 comes through as 0, unlike the page's own
  // load stamps, where the script turns 0 into -1.
  timing.transfer_size = static_cast<std::int64_t>(Number(At(row, 12)));
  timing.encoded_size = static_cast<std::int64_t>(Number(At(row, 13)));
  timing.decoded_size = static_cast<std::int64_t>(Number(At(row, 14)));
  timing.protocol = Text(At(row, 15));
  return timing;
}

// The log's part of the answer; `value` none where the read failed.
LogTiming LogTimingOf(JSCValue* value) {
  LogTiming timing;
  if (!value || !jsc_value_is_object(value)) return timing;
  // Set only once an object has come, so the log can tell a read that failed from a page that had
  // no rows.
  timing.answered = true;
  timing.time_origin = Number(Member(value, "origin"));
  if (const auto title = Member(value, "title"); title && jsc_value_is_string(title.get())) {
    timing.title = Text(title);
  }
  // Both are -1 while the event has not happened yet, or if the page has no navigation entry.
  timing.on_content_load = Number(Member(value, "contentLoad"));
  timing.on_load = Number(Member(value, "load"));
  if (const auto rows = Member(value, "rows"); rows && jsc_value_is_array(rows.get())) {
    // No length is asked for: the first item that is not an array ends the loop, which is the
    // undefined past the last row. Unlike the frames, the rows have no upper limit.
    for (guint i = 0;; ++i) {
      const auto row = At(rows.get(), i);
      if (!row || !jsc_value_is_array(row.get())) break;
      timing.timings.push_back(ResourceTimingOf(row.get()));
    }
  }
  return timing;
}

}  // namespace

// Inside Together the request joins the shared batch; otherwise it gets a batch of its own and
// runs at once. If neither part is asked for, `done` is dropped without a call.
void PageResources::ReadTiming(bool report, bool log, TimingDone done) {
  if (!report && !log) return;
  std::unique_ptr<Reads> reads = together_ ? nullptr : std::make_unique<Reads>();
  Reads& asked = together_ ? *together_ : *reads;
  // Wishes add up. If one caller asks for the report and another for the log, the script runs once
  // with (true, true) and both get the same answer with both parts, so each `done` must pick out
  // its own.
  asked.report = asked.report || report;
  asked.log = asked.log || log;
  asked.done.push_back(std::move(done));
  if (reads) Run(std::move(reads));
}

void PageResources::Together(const std::function<void()>& steps) {
  // A nested call adds to the outer batch and leaves the running of it to the outer call.
  if (together_) {
    steps();
    return;
  }
  together_ = std::make_unique<Reads>();
  try {
    steps();
  } catch (...) {
    // Without this, later reads would join a batch that nobody runs. The reads gathered so far are
    // dropped, and their `done` is not called.
    together_.reset();
    throw;
  }
  // Moving the batch out empties together_, so a read asked for after this runs by itself again.
  auto reads = std::move(together_);
  if (!reads->done.empty()) Run(std::move(reads));
}

void PageResources::Run(std::unique_ptr<Reads> reads) {
  // The batch takes its own share of the link, because the answer may come after this object is
  // gone.
  reads->link = link_;
  // The script text is a function in parentheses, so adding "(true, false)" calls it, here for the
  // report's part alone.
  const std::string script = std::string(kTimingScript) + "(" + (reads->report ? "true" : "false") +
                             ", " + (reads->log ? "true" : "false") + ")";
  // The length of -1 means that the text ends at its null. The released batch belongs to
  // TimingAnswered, which the engine also calls when the run fails or is cancelled.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, kWorld, nullptr, cancellable_,
                                      &PageResources::TimingAnswered, reads.release());
}

void PageResources::TimingAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes the batch back before anything else, so that every return below frees it.
  std::unique_ptr<Reads> reads(static_cast<Reads*>(data));
  GErrorOwner error;
  const auto value = GObjectRef<JSCValue>::Adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.Out()));
  // The function is static and works from the batch alone; nothing of the watcher may be touched
  // here.
  if (!reads->link->browser) return;
  const bool object = value && jsc_value_is_object(value.get());
  TimingAnswer answer;
  if (reads->report && object) {
    if (const auto part = Member(value.get(), "report"); part && jsc_value_is_object(part.get())) {
      answer.report = ReportReadOf(part.get());
    }
  }
  // The parts differ on failure: the report's stays empty, while the log, if asked for, gets a
  // LogTiming in any case. An empty reference gives LogTimingOf a null, which it takes as a failed
  // read.
  if (reads->log) {
    const auto part = object ? Member(value.get(), "log") : GObjectRef<JSCValue>();
    answer.log = LogTimingOf(part.get());
  }
  for (const TimingDone& done : reads->done) {
    // Asked again before each call, since an earlier `done` may have closed the browser.
    if (!reads->link->browser) return;
    Guarded([&] { done(answer); });
  }
}

}  // namespace browser::webkit

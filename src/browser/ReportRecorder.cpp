#include "browser/ReportRecorder.h"

#include "browser/BlockRules.h"

#include <algorithm>
#include <utility>

namespace browser {

void ReportRecorder::LoadStarted(const std::string& url, bool error_page) {
  ++document_;
  committed_ = false;
  read_out_ = false;
  error_page_loading_ = error_page;
  if (error_page) return;
  ++load_;
  report_ = {};
  report_.url = url;
  redirects_ = 0;
  wanted_ = false;
}

void ReportRecorder::Redirected(const std::string& url) {
  ++redirects_;
  report_.url = url;
  report_.timing.redirects = redirects_;
}

std::optional<ReadTicket> ReportRecorder::Committed() {
  ++document_;
  committed_ = true;
  read_out_ = false;
  error_page_loading_ = false;
  // What was read belongs to the document that has gone (the error page replaces the page of
  // the load that failed).
  report_.timing_read = false;
  report_.timing = {};
  report_.timing.redirects = redirects_;
  report_.frames.clear();
  report_.frame_count = 0;
  if (!wanted_ && !tip_open_) return std::nullopt;
  return Read();
}

void ReportRecorder::LoadFailed(const std::string& error, bool cancelled) {
  if (!cancelled) report_.error = error;
}

std::optional<ReadTicket> ReportRecorder::LoadComplete() {
  read_out_ = false;
  // A load that failed before its commit: the error page follows, and is read at its own.
  if (!committed_ || (!wanted_ && !tip_open_)) return std::nullopt;
  return Read();
}

std::optional<ResourceTicket> ReportRecorder::ResourceAsked(bool main) {
  if (error_page_loading_) return std::nullopt;
  ++report_.asked;
  return ResourceTicket{load_, main};
}

bool ReportRecorder::ResourceEnded(ResourceTicket ticket, const ResourceEnd& end) {
  if (ticket.load != load_) return false;
  if (ticket.main) {
    if (end.status != 0) {
      report_.status = end.status;
      report_.reason = end.reason;
    }
    report_.mime_type = end.mime_type;
    if (end.size) report_.size = end.size;
    if (end.error && !end.cancelled) report_.error = *end.error;
  }
  // A cancelled resource (the page went on without it) is neither loaded nor failed.
  if (end.cancelled) return true;
  if (end.error) {
    report_.AddFailure({end.url, *end.error});
  } else if (end.status >= 400) {
    report_.AddFailure(
        {end.url, std::to_string(end.status) + (end.reason.empty() ? "" : " " + end.reason)});
  } else {
    ++report_.loaded;
  }
  return true;
}

bool ReportRecorder::ResourceBlocked(const std::string& url) {
  if (error_page_loading_) return false;
  ++report_.asked;
  report_.AddFailure({url, kBlockedReason});
  return true;
}

void ReportRecorder::ConsoleReported(ConsoleLine line, bool script_error) {
  if (script_error) {
    report_.AddScriptError(std::move(line));
  } else {
    report_.AddConsoleError(std::move(line));
  }
}

std::optional<ReadTicket> ReportRecorder::TimingAsked() {
  wanted_ = true;
  // Before the commit the document shown is another load's; one read is enough until the
  // next commit or completion, which read again.
  if (!committed_ || read_out_) return std::nullopt;
  return Read();
}

void ReportRecorder::TipOpen(bool open) {
  tip_open_ = open;
}

bool ReportRecorder::TimingResult(ReadTicket ticket, const TimingRead& read) {
  if (ticket.document != document_) return false;
  report_.timing_read = true;
  if (read.timing) {
    report_.timing = *read.timing;
    // Redirects to another origin are not counted by the page's timing; the load saw them.
    report_.timing.redirects = std::max(report_.timing.redirects, redirects_);
    if (report_.timing.redirects == 0) report_.timing.redirect.reset();
  }
  report_.frames.assign(read.frames.begin(),
                        read.frames.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                  read.frames.size(), LoadReport::kFramesKept)));
  report_.frame_count = std::max(read.frame_count, static_cast<std::int64_t>(read.frames.size()));
  return true;
}

std::optional<ReadTicket> ReportRecorder::Read() {
  read_out_ = true;
  return ReadTicket{document_};
}

}  // namespace browser

/*
 * Decides when a page's log is read, saved or put away as the next load replaces it. A load start
 * puts the old log among those going, under a number, and then clears the current one. Timing
 * answers come back later and are checked against the document they were asked of, so that a late
 * answer cannot fill another page's log. Take hands out one log that is going, and AtEnd all that
 * remain.
 */
#include "browser/NetworkLogPages.h"

#include <algorithm>
#include <utility>

namespace browser {

namespace {

void Apply(const LogTiming& timing, NetworkLog& log) {
  if (!timing.answered) return;
  if (timing.title) log.PageTitled(*timing.title);
  log.PageTimed(timing.on_content_load, timing.on_load);
  log.Timed(timing.timings);
}

}  // namespace

bool NetworkLogPages::Logs(const std::string& url, bool error_page_loading) const {
  return !error_page_loading && !url.starts_with("about:") && !url.starts_with("data:");
}

std::optional<LogFile> NetworkLogPages::LoadStarted(const std::string& url, bool error_page,
                                                    NetworkLog::WallClock::time_point wall,
                                                    const std::optional<std::string>& title) {
  // The log of the load that failed stays current while its error page loads.
  if (error_page) return std::nullopt;
  // The old page must be put away before PageStarted clears its entries and the time origin is
  // reset.
  std::optional<LogFile> file = files_ ? FileOfPage(true, title) : std::nullopt;
  ++document_;
  readable_ = false;
  time_origin_.reset();
  log_.PageStarted(url, wall);
  return file;
}

void NetworkLogPages::Committed(const std::optional<std::string>& uri, bool error_page) {
  // The number changes at load start and again at commit, so a read asked for before either is
  // refused.
  ++document_;
  readable_ = !error_page;
  if (readable_ && uri) log_.PageCommitted(*uri);
}

std::optional<LogRead> NetworkLogPages::LoadComplete() {
  if (!files_ || !readable_) return std::nullopt;
  // The 0 marks a read of the current page rather than of one that is going.
  return LogRead{document_, 0};
}

std::optional<LogRead> NetworkLogPages::SaveAsked(const std::optional<std::string>& title) {
  if (!readable_) return std::nullopt;
  if (title) log_.PageTitled(*title);
  return LogRead{document_, 0};
}

bool NetworkLogPages::Answered(const LogRead& read, const LogTiming& timing) {
  if (read.going == 0) {
    if (read.document != document_ || !readable_) return false;
    // Kept to recognise this document once its page is going.
    time_origin_ = timing.time_origin;
    Apply(timing, log_);
    return true;
  }
  // A page that goes is read in the document still shown: the answer is its own only while that
  // is the page's document.
  const auto going = std::ranges::find(going_, read.going, &Going::number);
  // With no origin from an earlier answer there is nothing to compare, so the answer is refused.
  if (going == going_.end() || !going->time_origin || timing.time_origin != *going->time_origin) {
    return false;
  }
  Apply(timing, going->log);
  return true;
}

std::optional<NetworkLog> NetworkLogPages::Take(std::uint64_t number) {
  const auto going = std::ranges::find(going_, number, &Going::number);
  if (going == going_.end()) return std::nullopt;
  NetworkLog log = std::move(going->log);
  going_.erase(going);
  return log;
}

std::vector<NetworkLog> NetworkLogPages::AtEnd(const std::optional<std::string>& title) {
  // The current page joins the others without asking for a read, and its log comes last.
  if (files_) FileOfPage(false, title);
  std::vector<NetworkLog> logs;
  for (Going& going : going_) logs.push_back(std::move(going.log));
  going_.clear();
  return logs;
}

std::optional<LogFile> NetworkLogPages::FileOfPage(bool read,
                                                   const std::optional<std::string>& title) {
  const NetworkPage& page = log_.Page();
  if (log_.Entries().empty() || page.url.empty() || page.url.starts_with("about:")) {
    return std::nullopt;
  }
  if (readable_ && title) log_.PageTitled(*title);
  // This is a copy, so the current log stays usable. A further read is asked for only if the
  // document is readable and its time origin known, as Answered would refuse it otherwise.
  going_.push_back({++files_made_, log_, time_origin_});
  // Its document may still answer for the requests made since its load: while it is shown, it
  // is the document that the next load replaces.
  return LogFile{files_made_, read && readable_ && time_origin_.has_value()};
}

}  // namespace browser

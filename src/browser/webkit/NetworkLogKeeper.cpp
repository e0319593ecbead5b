// The network log's requests, its timing read, and the files of the folder for them.
#include "browser/webkit/NetworkLogKeeper.h"

#include "browser/BlockRules.h"
#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "browser/webkit/PageResources.h"

#include <glibmm/main.h>

#include <algorithm>
#include <iostream>

namespace browser::webkit {

namespace {

// How long a page that is going may take to give its last timing before its file is written.
constexpr unsigned kLastTimingMs = 1000;

std::string NotWritten(const HarWriter::Outcome& outcome) {
  return "无法写入网络日志：" + outcome.error.value_or("");
}

}  // namespace

// The engine's name is built from the version of the library loaded at run time and replaces
// whatever the control put in maker.engine. Major 2, minor 44 and micro 1 would give "WebKitGTK
// 2.44.1".
NetworkLogKeeper::NetworkLogKeeper(Control control) : control_(std::move(control)) {
  control_.maker.engine = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                          std::to_string(webkit_get_minor_version()) + "." +
                          std::to_string(webkit_get_micro_version());
}

NetworkLogKeeper::~NetworkLogKeeper() {
  // The timers' callbacks hold `this`, and a sigc::connection does not disconnect when it is
  // destroyed. Each one must be cut here, or a timer could run on a keeper that has gone.
  for (auto& deadline : deadlines_) deadline.second.disconnect();
}

void NetworkLogKeeper::WriteFiles() {
  if (control_.folder) pages_.WriteFiles();
}

// The log's pages decide whether the load ends a page whose file is due. The wall-clock time and
// the shown title are read at the call, while the control can still give them.
void NetworkLogKeeper::LoadStarted(const std::string& url, bool error_page_loading) {
  if (!control_.kept) return;
  const auto file = pages_.LoadStarted(url, error_page_loading, NetworkLog::WallClock::now(),
                                       control_.shown_title());
  // An error page's load stops here, so the engine resources gathered for the failed page stay.
  // Any other load drops them, because they belong to the page that is going.
  if (error_page_loading) return;
  resources_.clear();
  if (file) WriteFile(*file);
}

void NetworkLogKeeper::Committed(const std::optional<std::string>& uri, bool error_page_loading) {
  if (control_.kept) pages_.Committed(uri, error_page_loading);
}

void NetworkLogKeeper::LoadComplete() {
  // Files are written when the page goes, when it may no longer answer: its timing is read now.
  if (!control_.kept) return;
  if (const auto read = pages_.LoadComplete()) ReadTiming(*read);
}

// Whether an error page is loading is asked of the control at each call, not remembered from
// LoadStarted. control_.kept plays no part in the answer, so Blocked tests it separately.
bool NetworkLogKeeper::Logs(const std::string& url) const {
  return pages_.Logs(url, control_.error_page_loading());
}

EntryTicket NetworkLogKeeper::RequestStarted(WebKitWebResource* resource, const std::string& method,
                                             const std::string& url, NetworkHeaders headers,
                                             bool document) {
  const EntryTicket ticket =
      pages_.Log().RequestStarted(method, url, std::move(headers), document,
                                  NetworkLog::WallClock::now(), NetworkLog::Clock::now());
  // kNoEntry means that the log made no entry, so no resource is held for it. Otherwise the
  // resource is filed under the ticket's resource id, and emplace leaves one already under that id
  // in place.
  if (ticket.entry != NetworkLog::kNoEntry) {
    resources_.emplace(ticket.resource, GObjectRef<WebKitWebResource>::Share(resource));
  }
  return ticket;
}

void NetworkLogKeeper::RequestSent(const EntryTicket& ticket, NetworkHeaders headers) {
  pages_.Log().RequestSent(ticket, std::move(headers));
}

// The log is given the redirect's response together with the next request, and returns the ticket
// to use from then on. resources_ is not touched, as RequestStarted is where engine resources are
// stored.
EntryTicket NetworkLogKeeper::Redirected(const EntryTicket& ticket, NetworkResponse redirect,
                                         const std::string& method, const std::string& url,
                                         NetworkHeaders headers) {
  return pages_.Log().Redirected(ticket, std::move(redirect), method, url, std::move(headers),
                                 NetworkLog::WallClock::now(), NetworkLog::Clock::now());
}

void NetworkLogKeeper::Responded(const EntryTicket& ticket, NetworkResponse response) {
  pages_.Log().Responded(ticket, std::move(response));
}

void NetworkLogKeeper::Ended(const EntryTicket& ticket, std::optional<std::string> error) {
  pages_.Log().Ended(ticket, std::move(error), NetworkLog::Clock::now());
}

void NetworkLogKeeper::Blocked(const std::string& url, bool document) {
  if (!control_.kept || !Logs(url)) return;
  NetworkLog& log = pages_.Log();
  // One reading of the clock serves as both start and end, so the entry lasts exactly zero. Two
  // readings could give it a small duration.
  const auto now = NetworkLog::Clock::now();
  // The engine tells neither the method nor the headers of a request it never made.
  const EntryTicket ticket =
      log.RequestStarted("GET", url, {}, document, NetworkLog::WallClock::now(), now);
  if (ticket.entry != NetworkLog::kNoEntry) log.Ended(ticket, kBlockedLogError, now);
}

std::string NetworkLogKeeper::FileName() const {
  const NetworkPage& page = pages_.Log().Page();
  return HarFileName(page.url, page.started);
}

// `read` and `then` are held by value in the callback, since the answer may come after this call
// has returned.
void NetworkLogKeeper::ReadTiming(const LogRead& read, std::function<void()> then) {
  control_.timing.ReadTiming(false, true,
                             [this, read, then = std::move(then)](const TimingAnswer& answer) {
                               if (answer.log) pages_.Answered(read, *answer.log);
                               // Runs even when the answer carries no log, so a file waiting on
                               // the timing is written at once and need not sit out its deadline.
                               if (then) then();
                             });
}

// With no timing to read, the file is written within this call. Otherwise the answer and a timer
// race, and both end in FileDue. For file 3, an answer after 200 ms writes it and cancels the
// timer; with none by 1000 ms, the timer writes it with what the log has.
void NetworkLogKeeper::WriteFile(const LogFile& file) {
  const std::uint64_t number = file.number;
  if (!file.read) {
    FileDue(number, false);
    return;
  }
  // The deadline is listed before the timing is asked for, so that an answer finds it and can
  // cancel it. In the other order, an immediate answer would leave behind a timer for a file
  // already written.
  deadlines_.emplace_back(number, Glib::signal_timeout().connect(
                                      [this, number] {
                                        Guarded([&] { FileDue(number, false); });
                                        // False ends the GLib timeout after one run.
                                        return false;
                                      },
                                      kLastTimingMs));
  ReadTiming(LogRead{0, number}, [this, number] { FileDue(number, true); });
}

void NetworkLogKeeper::FileDue(std::uint64_t number, bool answered) {
  const auto deadline = std::ranges::find(deadlines_, number, &Deadline::first);
  if (deadline != deadlines_.end()) {
    // A deadline that has come goes by itself.
    if (answered) deadline->second.disconnect();
    // This drops the handle alone and disconnects nothing, so it is harmless while the timer's own
    // callback is running.
    deadlines_.erase(deadline);
  }
  // Taking the log out by its number is what keeps a file from being written twice: a late answer
  // finds nothing left to take.
  if (auto log = pages_.Take(number)) Write(std::move(*log), true);
}

void NetworkLogKeeper::Write(NetworkLog log, bool tell) {
  if (!control_.folder) return;
  // The callback gets copies and not `this`, so reporting an outcome does not depend on the
  // keeper's members. Without `tell`, not_written is an empty function, which the callback tests
  // before calling.
  auto creator = control_.maker.creator;
  auto not_written = tell ? control_.not_written : nullptr;
  writer_.AddNew(*control_.folder, std::move(log), control_.maker,
                 [creator, not_written](const HarWriter::Outcome& outcome) {
                   if (!outcome.error) return;
                   const std::string reason = NotWritten(outcome);
                   std::cerr << creator << "：" << reason << "\n";
                   if (not_written) not_written(reason);
                 });
}

void NetworkLogKeeper::WriteAtEnd() {
  // The timers go first, as AtEnd hands over the remaining logs without waiting for their last
  // timing.
  for (auto& deadline : deadlines_) deadline.second.disconnect();
  deadlines_.clear();
  for (NetworkLog& log : pages_.AtEnd(control_.shown_title())) Write(std::move(log), false);
  // The program may end once the control goes: its files are whole before then. What failed is
  // said on standard error alone, as nobody is there to be told.
  for (const auto& outcome : writer_.Wait()) {
    if (outcome.error) std::cerr << control_.maker.creator << "：" << NotWritten(outcome) << "\n";
  }
}

}  // namespace browser::webkit

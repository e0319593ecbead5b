/*
 * Records a page's requests as a flat list of entries and fills them in as the engine's events
 * arrive. Each event carries a ticket with a page number and an index, so one that outlives its
 * page finds nothing. Entries of a redirect chain share a resource number, which later lets the
 * page's timings be matched to the chain's last entry. entries_ and starts_ run in parallel and
 * must grow and be cleared together.
 */
#include "browser/NetworkLog.h"

#include <algorithm>
#include <map>
#include <utility>

namespace browser {
namespace {

// Gives -1 unless both ends are known and in order: 5 to 12 gives 7, 5 to 5 gives 0, and -1 to 12
// gives -1.
double Span(double from, double to) {
  return from >= 0 && to >= from ? to - from : -1;
}

double Millis(NetworkLog::Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// What the timing gives an entry. Without the request's start the server allowed no detail
// (no Timing-Allow-Origin): only the duration is the page's, and the sizes it reports are zeros
// that stand for nothing.
void Apply(const ResourceTiming& timing, NetworkEntry& entry) {
  // An entry still open keeps its time unset, as Ended will measure it.
  if (timing.duration >= 0 && entry.ended) entry.time = timing.duration;
  if (timing.request_start < 0) return;
  NetworkPhases& phases = entry.phases;
  phases.dns = Span(timing.dns_start, timing.dns_end);
  phases.connect = Span(timing.connect_start, timing.connect_end);
  // A start of 0 or -1 means no TLS handshake. The ssl span ends with the connection, so it is a
  // part of connect and not to be added to it.
  phases.ssl = timing.secure_start > 0 ? Span(timing.secure_start, timing.connect_end) : -1;
  phases.wait = Span(timing.request_start, timing.response_start);
  phases.receive = Span(timing.response_start, timing.response_end);
  if (timing.transfer_size >= 0) entry.transfer_size = timing.transfer_size;
  if (timing.encoded_size >= 0) entry.body_size = timing.encoded_size;
  if (timing.decoded_size >= 0) entry.content_size = timing.decoded_size;
  if (!timing.protocol.empty()) entry.http_version = timing.protocol;
}

}  // namespace

void NetworkLog::PageStarted(const std::string& url, WallClock::time_point wall) {
  // The new number makes the tickets of the last page stale.
  ++page_number_;
  page_ = {};
  page_.started = wall;
  page_.url = url;
  entries_.clear();
  starts_.clear();
  left_out_ = 0;
  document_.reset();
  committed_ = false;
}

void NetworkLog::PageCommitted(const std::string& url) {
  page_.url = url;
  committed_ = true;
  if (document_) return;
  // The document is the resource that came to the address shown, through its redirects.
  for (const NetworkEntry& entry : entries_) {
    // An entry reached by redirect also matches; its resource number stands for the whole chain.
    if (entry.url == url) {
      document_ = entry.resource;
      return;
    }
  }
}

void NetworkLog::PageTitled(const std::string& title) {
  page_.title = title;
}

void NetworkLog::PageTimed(double on_content_load, double on_load) {
  page_.on_content_load = on_content_load >= 0 ? on_content_load : -1;
  page_.on_load = on_load >= 0 ? on_load : -1;
}

NetworkEntry* NetworkLog::Find(const EntryTicket& ticket) {
  // kNoEntry is the largest size_t, so the range check turns it away too. The pointer given holds
  // only until the next Add, which may move the entries.
  if (ticket.page != page_number_ || ticket.entry >= entries_.size()) return nullptr;
  return &entries_[ticket.entry];
}

EntryTicket NetworkLog::Add(std::uint64_t resource, const std::string& method,
                            const std::string& url, NetworkHeaders headers,
                            WallClock::time_point wall, Clock::time_point now) {
  // Past the limit a request is only counted, but its ticket keeps the resource number.
  if (entries_.size() >= kEntriesKept) {
    ++left_out_;
    return {page_number_, resource, kNoEntry};
  }
  NetworkEntry entry;
  entry.resource = resource;
  entry.started = wall;
  entry.method = method;
  entry.url = url;
  entry.request_headers = std::move(headers);
  entries_.push_back(std::move(entry));
  starts_.push_back(now);
  return {page_number_, resource, entries_.size() - 1};
}

EntryTicket NetworkLog::RequestStarted(const std::string& method, const std::string& url,
                                       NetworkHeaders headers, bool document,
                                       WallClock::time_point wall, Clock::time_point now) {
  // The count runs on across pages, so a resource number is not used again by a later page.
  const std::uint64_t resource = ++resources_;
  if (document && !document_) document_ = resource;
  if (!committed_ && (document || entries_.empty())) page_.url = url;
  return Add(resource, method, url, std::move(headers), wall, now);
}

void NetworkLog::RequestSent(const EntryTicket& ticket, NetworkHeaders headers) {
  // Empty headers leave those recorded at the start in place.
  if (NetworkEntry* entry = Find(ticket); entry && !headers.empty()) {
    entry->request_headers = std::move(headers);
  }
}

EntryTicket NetworkLog::Redirected(const EntryTicket& ticket, NetworkResponse redirect,
                                   const std::string& method, const std::string& url,
                                   NetworkHeaders headers, WallClock::time_point wall,
                                   Clock::time_point now) {
  // A stale ticket goes back unchanged, so the rest of its chain stays out of the new page's log.
  if (ticket.page != page_number_) return ticket;
  // The old entry is finished before Add, whose push_back could invalidate this pointer.
  if (NetworkEntry* entry = Find(ticket)) {
    if (redirect.content_length >= 0) entry->body_size = redirect.content_length;
    entry->response = std::move(redirect);
    entry->redirect_url = url;
    entry->time = Millis(now - starts_[ticket.entry]);
    entry->ended = true;
  }
  return Add(ticket.resource, method, url, std::move(headers), wall, now);
}

void NetworkLog::Responded(const EntryTicket& ticket, NetworkResponse response) {
  NetworkEntry* entry = Find(ticket);
  if (!entry) return;
  // A size already known is kept; the header's length only fills a gap.
  if (response.content_length >= 0 && entry->body_size < 0) {
    entry->body_size = response.content_length;
  }
  entry->response = std::move(response);
}

void NetworkLog::Ended(const EntryTicket& ticket, std::optional<std::string> error,
                       Clock::time_point now) {
  NetworkEntry* entry = Find(ticket);
  // The first end counts: a later one changes neither time nor error.
  if (!entry || entry->ended) return;
  entry->ended = true;
  entry->time = Millis(now - starts_[ticket.entry]);
  entry->error = std::move(error);
}

void NetworkLog::Timed(const std::vector<ResourceTiming>& timings) {
  // The last entry of each resource that came to an end without an error, by the address it
  // first asked for, in the order asked.
  std::map<std::uint64_t, std::pair<std::string, std::size_t>> resources;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The address of the first entry stays as the key while the index moves on. A chain at entries
    // 2 and 4 ends up with the address of 2 and the index 4.
    auto [at, added] = resources.try_emplace(entries_[i].resource, entries_[i].url, i);
    if (!added) at->second.second = i;
  }
  std::map<std::string, std::vector<std::size_t>> by_url;
  std::optional<std::size_t> document;
  // The map runs by resource number, which is the order of asking, so each list in by_url has that
  // order too.
  for (const auto& [resource, first_and_last] : resources) {
    const NetworkEntry& last = entries_[first_and_last.second];
    if (!last.ended || last.error) continue;
    if (resource == document_) {
      document = first_and_last.second;
    } else {
      by_url[first_and_last.first].push_back(first_and_last.second);
    }
  }
  std::vector<const ResourceTiming*> ordered;
  for (const ResourceTiming& timing : timings) ordered.push_back(&timing);
  // Sorting by start puts the timings in the order of the lists they are paired with; equal starts
  // keep the order given.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto* a, const auto* b) { return a->start < b->start; });
  std::map<std::string, std::size_t> used;
  for (const ResourceTiming* timing : ordered) {
    if (timing->document) {
      if (document) Apply(*timing, entries_[*document]);
      continue;
    }
    const auto found = by_url.find(timing->url);
    if (found == by_url.end()) continue;
    std::size_t& next = used[timing->url];
    // The nth timing of an address goes to its nth resource. If resources 3 and 5 asked for the
    // same address, timings starting at 10 and 40 go to 3 and 5; a third finds no place and is
    // dropped.
    if (next < found->second.size()) Apply(*timing, entries_[found->second[next++]]);
  }
}

}  // namespace browser

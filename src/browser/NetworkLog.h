// The network log of the top-level page shown: every request of the page and its frames from the
// start of its load until the next top-level load, each redirect an entry of its own, with the
// phases that the page's resource timing gives. It knows no engine: the WebKit layer feeds it
// the engine's facts in the order they come. Unknown numbers are -1, never 0.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace browser {

struct NetworkHeader {
  std::string name;
  std::string value;
  bool operator==(const NetworkHeader&) const = default;
};
using NetworkHeaders = std::vector<NetworkHeader>;

// The phases of one exchange in milliseconds, -1 where the page's timing does not give them.
struct NetworkPhases {
  double blocked = -1;
  double dns = -1;
  double connect = -1;
  double ssl = -1;
  double send = -1;
  double wait = -1;
  double receive = -1;
  bool operator==(const NetworkPhases&) const = default;
};

struct NetworkResponse {
  int status = 0;
  std::string reason;
  std::string mime_type;
  NetworkHeaders headers;
  std::int64_t content_length = -1;  // what the response's headers give
};

// One exchange: a request and its answer. A redirect ends one and begins the next.
struct NetworkEntry {
  std::uint64_t resource = 0;  // entries of one resource share it: a redirect chain
  std::chrono::system_clock::time_point started;
  double time = -1;  // from its start to its end, in milliseconds
  std::string method;
  std::string url;
  NetworkHeaders request_headers;
  std::string http_version;
  NetworkResponse response;
  std::string redirect_url;
  std::int64_t body_size = -1;      // the body as it came over the wire
  std::int64_t content_size = -1;   // the body as the page got it, decoded
  std::int64_t transfer_size = -1;  // headers and body as they came
  std::optional<std::string> error;
  NetworkPhases phases;
  bool ended = false;
};

// What the page's resource timing gives for one resource, in milliseconds; -1 where it gives
// nothing (a cross-origin resource without Timing-Allow-Origin gives only its start and duration).
struct ResourceTiming {
  std::string url;        // the address first asked for
  bool document = false;  // the top-level document's own navigation timing
  double start = 0;       // since the top-level document's time origin
  double duration = -1;
  double redirect_start = -1, redirect_end = -1;
  double fetch_start = -1;
  double dns_start = -1, dns_end = -1;
  double connect_start = -1, connect_end = -1, secure_start = -1;
  double request_start = -1, response_start = -1, response_end = -1;
  std::int64_t transfer_size = -1, encoded_size = -1, decoded_size = -1;
  std::string protocol;
};

// The page's own events, in milliseconds since its load began; -1 until they are known.
struct NetworkPage {
  std::chrono::system_clock::time_point started;
  std::string url;
  std::string title;
  double on_content_load = -1;
  double on_load = -1;
};

// Which entry an engine resource fills now; a resource of an earlier page fills nothing.
struct EntryTicket {
  std::uint64_t page = 0;
  std::uint64_t resource = 0;
  std::size_t entry = 0;  // kNoEntry for a resource past the limit
};

class NetworkLog {
 public:
  static constexpr std::size_t kEntriesKept = 5000;
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  using Clock = std::chrono::steady_clock;
  using WallClock = std::chrono::system_clock;

  // A top-level load begins a page of its own, and the last one's entries go.
  void PageStarted(const std::string& url, WallClock::time_point wall);
  // The page's document is shown, from `url`: the address the page goes by from now on (the
  // engine may name the last page's at the load's start).
  void PageCommitted(const std::string& url);
  void PageTitled(const std::string& title);
  void PageTimed(double on_content_load, double on_load);

  // `document`: the top-level document's own request, where the engine tells. Until the page's
  // commit, the first request of the page names it.
  EntryTicket RequestStarted(const std::string& method, const std::string& url,
                             NetworkHeaders headers, bool document, WallClock::time_point wall,
                             Clock::time_point now);
  // The engine's request as sent, whose headers may have grown since it began.
  void RequestSent(const EntryTicket& ticket, NetworkHeaders headers);
  // The answer was a redirect: the entry ends with it and the next request begins. Gives the
  // ticket of the new entry.
  EntryTicket Redirected(const EntryTicket& ticket, NetworkResponse redirect,
                         const std::string& method, const std::string& url, NetworkHeaders headers,
                         WallClock::time_point wall, Clock::time_point now);
  void Responded(const EntryTicket& ticket, NetworkResponse response);
  // The end, with the error of one that failed.
  void Ended(const EntryTicket& ticket, std::optional<std::string> error, Clock::time_point now);
  // The page's resource timing: each item fills the phases and sizes of the resource first
  // asked for its address, in the order they were asked, the last entry of a redirect chain.
  void Timed(const std::vector<ResourceTiming>& timings);

  const NetworkPage& Page() const { return page_; }
  const std::vector<NetworkEntry>& Entries() const { return entries_; }
  // The requests left out past the limit.
  std::size_t LeftOut() const { return left_out_; }
  std::uint64_t PageNumber() const { return page_number_; }

 private:
  NetworkEntry* Find(const EntryTicket& ticket);
  EntryTicket Add(std::uint64_t resource, const std::string& method, const std::string& url,
                  NetworkHeaders headers, WallClock::time_point wall, Clock::time_point now);

  NetworkPage page_;
  std::vector<NetworkEntry> entries_;
  std::vector<Clock::time_point> starts_;  // of each entry, for its time
  std::size_t left_out_ = 0;
  std::uint64_t page_number_ = 0;
  std::uint64_t resources_ = 0;
  std::optional<std::uint64_t> document_;  // the resource of the top-level document
  bool committed_ = false;
};

}  // namespace browser

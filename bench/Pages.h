// The pages the runner serves: the frameset, the 200 KB page, the article and their loops.
#pragma once

#include "Measures.h"
#include "support/TestServer.h"

#include <string>
#include <vector>

namespace bench {

// Serves the frameset of 2 and its frames; returns its address.
std::string FramesetPage(test::TestServer& server);

// Serves the 200 KB page with 20 iframes and its frames; returns its address.
std::string BigPage(test::TestServer& server);

// A loop of pages that move on by themselves: each page's load event sends a beacon and goes
// to the next page, /loop/<name>/<i> to /loop/<name>/<i + 1>, round the loop's kLoopPages
// pages. The server times each load from one beacon to the next.
constexpr int kLoopPages = 8;

struct Loop {
  std::string name;
  std::string first;                    // the address of its first page
  std::vector<Clock::time_point> seen;  // the beacons' arrivals
  std::size_t timed = 10;               // loads timed each start, after two to warm up
  // Each start gets an address of its own (a query that the loop's pages pass on), so that no
  // cache kept from an earlier start serves its pages; `asked` has the pages' requests.
  bool fresh_address = false;
  std::vector<Clock::time_point> asked;
};

// The soak's loop: the three pages in turn, /soak/<i> to /soak/<i + 1>, each with its beacon,
// until `loads` beacons have come; the page asked for after that stays.
struct Soak {
  int loads = 0;
  std::vector<Clock::time_point> seen;
  int console_runs = 0;
};

// Serves the loops of the frameset, the 200 KB page and the article under /loop/<name>/, with
// a beacon for each of `loops` (whose `first` it sets) and, with `soak`, the soak's loop.
void ServeLoops(test::TestServer& server, std::vector<Loop>& loops, Soak* soak = nullptr);

}  // namespace bench

/*
 * Drives one child program through a long series of page loads from a local test server and prints
 * how its memory, open descriptors and load times changed on the way. The server's side records
 * the loads and console runs in the shared `soak` record, and the function waits on that record to
 * know how far the child has come. Readings are taken at fixed points: before the first load
 * (KeshIE only), after ten loads, after all loads and after the console runs. They are compared
 * only at the end, so the order of waits, pauses and readings decides what each figure means.
 */
#include "Soak.h"

#include "ChildProcess.h"
#include "Measures.h"
#include "Pages.h"
#include "Peers.h"
#include "debug/DebugLines.h"
#include "support/TestServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace bench {

using namespace std::chrono_literals;

void SoakRun() {
  const std::string figure = "soak";
  // The count also stretches the time allowed for the loads further down.
  const int loads =
      std::getenv("KESHIE_SOAK_LOADS") ? std::atoi(std::getenv("KESHIE_SOAK_LOADS")) : 1000;
  const int console_runs =
      std::getenv("KESHIE_SOAK_RUNS") ? std::atoi(std::getenv("KESHIE_SOAK_RUNS")) : 1000;
  test::TestServer server;
  // Stays empty, so the soak is the only loop handed to the server.
  std::vector<Loop> no_loops;
  Soak soak;
  soak.loads = loads;
  ServeLoops(server, no_loops, &soak);
  // KESHIE_SOAK_BARE=1: the same loop in the bare view, started at it, without console runs:
  // what the engine alone does over the loads.
  const bool bare = std::getenv("KESHIE_SOAK_BARE") != nullptr;
  // The bare program gets the loop's address at once. KeshIE starts without one, so that its
  // descriptors can be counted before the first load.
  Child child(bare ? std::vector<std::string>{BARE_PROGRAM, server.Url("/soak/0")}
                   : std::vector<std::string>{KESHIE_PROGRAM});
  // A multiset keeps equal entries apart: two descriptors with the same text count as two.
  std::multiset<std::string> fds_before;
  if (!bare) {
    WaitForLineOrStop(child, debug_lines::kBlankPageLoaded, figure, "no blank page from KeshIE",
                      30s);
    WaitForLineOrStop(child, debug_lines::kAddressProbeEnded, figure,
                      "KeshIE's address probe not ended", 30s);
    // Start-up and the address probe must be over before the count, or descriptors they hold only
    // briefly would be part of the baseline.
    Settle(1s);
    fds_before = OpenDescriptors(child.Pid());
    TypeAddress(child.Pid(), server.Url("/soak/0"));
  }
  // The memory baseline is taken after ten loads rather than at the start, so the growth of the
  // first loads does not enter the ratios. More loads may have come by then, hence >=.
  WaitOrStop(
      figure, "not 10 loads", [&] { return soak.seen.size() >= 10; }, 60s);
  const double pss_after_10 = TreePssMiB(child.Pid());
  const auto fds_after_10 = OpenDescriptors(child.Pid());
  // Three seconds are allowed for each load and ten on top: 1000 loads may take 3010 seconds.
  WaitOrStop(
      figure, "the loads did not all come",
      [&] { return static_cast<int>(soak.seen.size()) >= loads; },
      std::chrono::seconds(10 + 3 * loads));
  Settle(2s);
  const double pss_after_loads = TreePssMiB(child.Pid());
  const auto fds_after_loads = OpenDescriptors(child.Pid());
  // The script box: a script that says it ran, then Execute, one run at a time.
  if (!bare) ClickAt(child.Pid(), 368, 66, "navigator.sendBeacon('/soak-console')");
  for (int run = 0; run < (bare ? 0 : console_runs); ++run) {
    // The count is read before the click. Read after it, a quick run could already be included,
    // and the wait would then look for one run too many.
    const int before = soak.console_runs;
    ClickAt(child.Pid(), 750, 66);
    WaitOrStop(
        figure, "a console run did not come", [&] { return soak.console_runs > before; }, 10s);
  }
  Settle(2s);
  // In the bare view no runs came in between, so this is a second reading of the state after the
  // loads, about two seconds later.
  const double pss_after_all = TreePssMiB(child.Pid());
  const auto fds_after_all = OpenDescriptors(child.Pid());
  std::vector<double> times;
  // A load's time is the gap to the load before it, so n loads give n - 1 times.
  for (std::size_t i = 1; i < soak.seen.size(); ++i)
    times.push_back(Ms(soak.seen[i] - soak.seen[i - 1]));
  // At most half of the times, so the first and last windows never overlap: 999 times give 50, 20
  // times give 10.
  const std::size_t window = std::min<std::size_t>(50, times.size() / 2);
  const double first = Median({times.begin(), times.begin() + static_cast<long>(window)});
  const double last = Median({times.end() - static_cast<long>(window), times.end()});
  std::printf("\nsoak: %s, %d loads, %d console runs\n", bare ? "bare view" : "KeshIE", loads,
              bare ? 0 : console_runs);
  std::printf("  PSS after 10 loads          %10.1f MiB\n", pss_after_10);
  // The ratios are against the reading after ten loads: 300 MiB after 250 MiB prints 1.200.
  std::printf("  PSS after the loads         %10.1f MiB (%.3f ×)\n", pss_after_loads,
              pss_after_loads / pss_after_10);
  std::printf("  PSS after the console runs  %10.1f MiB (%.3f ×)\n", pss_after_all,
              pss_after_all / pss_after_10);
  // The bare view starts at the loop: it has no count before it.
  std::printf("  descriptors: before %s, after 10 loads %zu, after the loads %zu, after all %zu\n",
              bare ? "-" : std::to_string(fds_before.size()).c_str(), fds_after_10.size(),
              fds_after_loads.size(), fds_after_all.size());
  // The bare view is counted from its tenth load, KeshIE from before its first.
  std::printf("  opened since the first count and still open: %s\n",
              Added(bare ? fds_after_10 : fds_before, fds_after_all).c_str());
  // A first median of 0 prints a ratio of 0 instead of dividing by it.
  std::printf("  median load: first %zu %.1f ms, last %zu %.1f ms (%.3f ×)\n", window, first,
              window, last, first > 0 ? last / first : 0);
  std::fflush(stdout);
}

}  // namespace bench

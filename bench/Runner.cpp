// Runs the program's code and the bare reference side by side, alternating, and prints the
// median, the spread and the ratio ours / bare of each figure. Runs on a display (the bench
// script gives it a virtual one). A wait that misses its deadline stops the run with an error
// that names the figure: its time would be no measurement.
#include "ChildProcess.h"
#include "ConsoleLogBench.h"
#include "InProcess.h"
#include "Measures.h"
#include "NetworkBench.h"
#include "NetworkLogBench.h"
#include "Peers.h"
#include "Soak.h"
#include "debug/DebugLines.h"
#include "resources/Resources.h"
#include "ui/Application.h"

#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

using namespace std::chrono_literals;

// Start-up and memory: whole processes, alternating, after a warm-up of each.
std::vector<Figure> StartUpAndMemory() {
  Figure startup{"start-up", "ms", {}, {}};
  Figure memory{"memory (PSS, idle)", "MiB", {}, {}};
  for (int run = -1; run < kRuns; ++run) {
    for (const bool ours : {true, false}) {
      const char* program = ours ? "KeshIE" : "bare_browser";
      const auto start = Clock::now();
      Child child({ours ? KESHIE_PROGRAM : BARE_PROGRAM});
      WaitForLineOrStop(child, debug_lines::kBlankPageLoaded, startup.name,
                        std::string("no blank page from ") + program, 30s);
      const double ms = Ms(Clock::now() - start);
      // Ours is idle once its address probe, with the build's unreachable services, has ended.
      if (ours) {
        WaitForLineOrStop(child, debug_lines::kAddressProbeEnded, memory.name,
                          "KeshIE's address probe not ended", 20s);
      }
      if (run < 0) continue;
      (ours ? startup.ours : startup.bare).push_back(ms);
      if (run < 5) {
        std::this_thread::sleep_for(2s);  // let both idle before reading memory
        (ours ? memory.ours : memory.bare).push_back(TreePssMiB(child.Pid()));
      }
    }
    std::fprintf(stderr, ".");
  }
  return {startup, memory};
}

}  // namespace
}  // namespace bench

namespace {

const std::vector<std::string> kGroups = {
    "start-up", "loads",       "layer",      "report",  "console",     "history",
    "peers",    "peer-loads",  "real-pages", "soak",    "network-log", "har-files",
    "har-text", "console-log", "capture",    "network", "layer-pair"};

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();
  // The groups to run, by name; all without arguments.
  const std::set<std::string> chosen(argv + 1, argv + argc);
  for (const auto& group : chosen) {
    if (std::find(kGroups.begin(), kGroups.end(), group) == kGroups.end()) {
      std::string known;
      for (const auto& name : kGroups) known += " " + name;
      std::fprintf(stderr, "unknown group %s; the groups:%s\n", group.c_str(), known.c_str());
      return 2;
    }
  }
  const auto runs = [&](const char* group) { return chosen.empty() || chosen.count(group) > 0; };

  std::vector<bench::Figure> figures;
  const auto add = [&](std::vector<bench::Figure> more) {
    figures.insert(figures.end(), more.begin(), more.end());
  };
  try {
    if (runs("start-up")) add(bench::StartUpAndMemory());
    if (runs("peers")) bench::StartUpAgainstPeers();
    if (runs("peer-loads")) bench::LoadsAgainstPeers();
    if (runs("real-pages")) bench::RealPagesAgainstPeers();
    // Only when asked for: it takes a quarter of an hour.
    if (chosen.count("soak")) bench::SoakRun();
    // Only when asked for: it takes over a minute.
    if (chosen.count("har-files")) bench::NetworkLogFiles();
    if (chosen.count("har-text")) add(bench::HarFileCost());
    if (runs("network")) add(bench::NetworkConditionsCost());
    const bool paired = chosen.count("layer-pair") > 0;  // only when named: a trial's measure
    if (runs("loads") || runs("layer") || runs("report") || runs("console") || runs("history") ||
        runs("network-log") || runs("console-log") || runs("capture") || paired) {
      bench::InProcess in(runs("layer"), runs("report"), runs("network-log"), paired);
      if (paired) add(bench::PairedLayers(in));
      if (runs("loads") || runs("layer")) add(bench::PageLoads(in, runs("loads"), runs("layer")));
      if (runs("report")) add(bench::ReportCost(in));
      if (runs("network-log")) add(bench::NetworkLogCost(in));
      if (runs("console-log")) add(bench::ConsoleLogCost(in));
      if (runs("capture")) add({bench::CaptureTime(in)});
      if (runs("console")) add({bench::Console(in)});
      if (runs("history")) add({bench::History(in)});
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "\nkeshie_bench: %s\n", error.what());
    return 1;
  }
  if (!figures.empty()) bench::Print(figures);
  return 0;
}

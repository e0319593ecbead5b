#include "Peers.h"

#include "AddressService.h"
#include "ChildProcess.h"
#include "Measures.h"
#include "Pages.h"
#include "RealPages.h"
#include "debug/DebugLines.h"
#include "probe/AddressProbe.h"
#include "settings/BuildSettings.h"
#include "support/TestServer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bench {

using namespace std::chrono_literals;

namespace {

// Peers: the browsers a tester would use instead, on the same engine, each measured from
// outside in the same way. Every program's requests go through the runner's server as their
// HTTP proxy (http_proxy), so that the program's first page, the primary address service's,
// is served by the runner under the service's own address, and each peer is given the same
// address. The page sends a beacon from its load event.
struct Peer {
  std::string name;
  std::vector<std::string> argv;  // without the address, which comes last
  std::vector<std::pair<std::string, std::string>> env = {};
};

constexpr const char* kMiniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// The peers that are installed here.
std::vector<Peer> InstalledPeers() {
  std::vector<Peer> peers = {
      {"MiniBrowser", {kMiniBrowser}},
      {"surf", {"/usr/bin/surf"}},
      // Its web processes run in a sandbox (bubblewrap), which cannot be set up in a container
      // like this machine's: it runs without, as KeshIE's and MiniBrowser's do.
      {"GNOME Web",
       {"/usr/bin/epiphany-browser", "--private-instance"},
       {{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"}}},
  };
  std::erase_if(peers, [](const Peer& peer) { return access(peer.argv[0].c_str(), X_OK) != 0; });
  return peers;
}

// KeshIE first, then the bare view, then the installed peers.
std::vector<Peer> Contenders() {
  // KeshIE again, writing every console message into a file: the console log's cost.
  const std::string console_file =
      (std::filesystem::temp_directory_path() / "keshie-bench-console.jsonl").string();
  std::vector<Peer> programs = {{"KeshIE", {KESHIE_PROGRAM}},
                                {"KeshIE+log", {KESHIE_PROGRAM, "--console-log=" + console_file}},
                                {"bare view", {BARE_PROGRAM}}};
  for (auto& peer : InstalledPeers()) programs.push_back(std::move(peer));
  // KESHIE_BENCH_PROGRAMS="bare view,surf": only these besides KeshIE, which every ratio is of.
  if (const char* only = std::getenv("KESHIE_BENCH_PROGRAMS")) {
    const std::string list = "," + std::string(only) + ",";
    std::erase_if(programs, [&list](const Peer& program) {
      return program.name != "KeshIE" && list.find("," + program.name + ",") == std::string::npos;
    });
  }
  return programs;
}

struct PeerFigures {
  std::string name;
  std::vector<double> startup;
  std::vector<double> memory;
};

void PrintPeers(const std::vector<PeerFigures>& rows) {
  std::printf("\n%-12s %12s %18s %12s %18s %10s %10s\n", "program", "start-up ms", "spread",
              "PSS MiB", "spread", "ours/it", "ours/it");
  const double ours_startup = Median(rows.front().startup);
  const double ours_memory = Median(rows.front().memory);
  for (const auto& row : rows) {
    const double startup = Median(row.startup);
    const double memory = Median(row.memory);
    std::printf("%-12s %12.1f %18s %12.1f %18s %10.3f %10.3f\n", row.name.c_str(), startup,
                Spread(row.startup).c_str(), memory, Spread(row.memory).c_str(),
                startup > 0 ? ours_startup / startup : 0, memory > 0 ? ours_memory / memory : 0);
  }
  std::fflush(stdout);
}

}  // namespace

void ClickAt(pid_t pid, int x, int y, const std::string& text) {
  std::string command = "w=$(xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                        " | tail -n 1) && eval $(xdotool getwindowgeometry --shell $w) && "
                        "xdotool mousemove $((X + " +
                        std::to_string(x) + ")) $((Y + " + std::to_string(y) + ")) click 1";
  if (!text.empty()) command += " && xdotool key ctrl+a && xdotool type \"" + text + "\"";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("xdotool: " + command);
}

void TypeAddress(pid_t pid, const std::string& url) {
  // The address box's place in the window: below the tool bar, left of its middle.
  ClickAt(pid, 368, 39, url);
  if (std::system("xdotool key Return") != 0) throw std::runtime_error("xdotool key Return");
}

void StartUpAgainstPeers() {
  const std::string figure = "peers";
  test::TestServer server;
  int beacons = 0;
  const std::string page =
      address_service::PrimaryPage("203.0.113.7", true) +
      "<script>addEventListener('load', () => { navigator.sendBeacon('/keshie-beacon'); });"
      "</script>";
  server.Handle(std::string(address_probe::kPrimaryPath), [&](const test::Request&) {
    test::Response response;
    response.body = page;
    return response;
  });
  server.Handle("/keshie-beacon", [&](const test::Request&) {
    ++beacons;
    return test::Response{};
  });
  const std::string proxy = server.Url("");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"http_proxy", proxy}, {"HTTP_PROXY", proxy}, {"no_proxy", ""}, {"NO_PROXY", ""}};
  const std::string address =
      std::string(KESHIE_PRIMARY_SERVICE) + std::string(address_probe::kPrimaryPath);

  const std::vector<Peer> programs = Contenders();
  std::vector<PeerFigures> rows;
  for (const auto& program : programs) rows.push_back({program.name, {}, {}});
  for (int run = -1; run < kRuns; ++run) {
    for (std::size_t turn = 0; turn < programs.size(); ++turn) {
      // Each round starts with the next program, so that none always follows the same one.
      const std::size_t i = (turn + static_cast<std::size_t>(run + 1)) % programs.size();
      std::vector<std::string> argv = programs[i].argv;
      // KeshIE is given no address: its first page is the service's, which it asks on its own.
      if (!programs[i].name.starts_with("KeshIE")) argv.push_back(address);
      auto program_env = env;
      program_env.insert(program_env.end(), programs[i].env.begin(), programs[i].env.end());
      const int before = beacons;
      const auto start = Clock::now();
      Child child(argv, program_env);
      WaitOrStop(
          figure, programs[i].name + ": no beacon from the first page",
          [&] { return beacons > before; }, 60s);
      const double ms = Ms(Clock::now() - start);
      Settle(3s);
      const double mib = TreePssMiB(child.Pid());
      if (run < 0) continue;
      rows[i].startup.push_back(ms);
      rows[i].memory.push_back(mib);
    }
    std::fprintf(stderr, ".");
  }
  PrintPeers(rows);
}

namespace {

// Runs each loop in every program, alternating the programs every round, and prints each
// program's median load of each loop.
void RunLoops(const std::string& figure, std::vector<Loop>& loops) {
  const std::vector<Peer> programs = Contenders();
  const int rounds = std::max(2, kRuns / 4);
  std::map<std::string, std::map<std::string, std::vector<double>>> times;  // loop, program
  // Of the loads whose page was asked for: from the last beacon to the request, and from the
  // request to the beacon (loop, program).
  std::map<std::string, std::map<std::string, std::pair<std::vector<double>, std::vector<double>>>>
      splits;
  int starts = 0;
  for (auto& loop : loops) {
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t turn = 0; turn < programs.size(); ++turn) {
        const Peer& program = programs[(turn + static_cast<std::size_t>(round)) % programs.size()];
        loop.seen.clear();
        loop.asked.clear();
        const std::string first =
            loop.first + (loop.fresh_address ? "?start=" + std::to_string(++starts) : "");
        std::vector<std::string> argv = program.argv;
        const bool ours = program.name.starts_with("KeshIE");
        if (!ours) argv.push_back(first);
        Child child(argv, program.env);
        if (ours) {
          WaitForLineOrStop(child, debug_lines::kBlankPageLoaded, figure,
                            "no blank page from KeshIE", 30s);
          TypeAddress(child.Pid(), first);
        }
        WaitOrStop(
            figure, program.name + ": the " + loop.name + " loop did not go round",
            [&] { return loop.seen.size() >= loop.timed + 3; }, 300s);
        auto& mine = times[loop.name][program.name];
        for (std::size_t i = 3; i < loop.timed + 3; ++i) {
          mine.push_back(Ms(loop.seen[i] - loop.seen[i - 1]));
          const auto asked = std::find_if(loop.asked.rbegin(), loop.asked.rend(),
                                          [&](Clock::time_point t) { return t < loop.seen[i]; });
          if (asked != loop.asked.rend() && *asked > loop.seen[i - 1]) {
            auto& [waits, loads] = splits[loop.name][program.name];
            waits.push_back(Ms(*asked - loop.seen[i - 1]));
            loads.push_back(Ms(loop.seen[i] - *asked));
          }
        }
      }
      std::fprintf(stderr, ".");
    }
  }
  std::printf("\n%-12s %-10s %12s %18s %10s\n", "program", "loop", "load ms", "spread", "ours/it");
  for (const auto& loop : loops) {
    const double ours = Median(times[loop.name]["KeshIE"]);
    for (const auto& program : programs) {
      const auto& values = times[loop.name][program.name];
      const double median = Median(values);
      std::printf("%-12s %-10s %12.1f %18s %10.3f\n", program.name.c_str(), loop.name.c_str(),
                  median, Spread(values).c_str(), median > 0 ? ours / median : 0);
    }
  }
  if (!splits.empty()) {
    std::printf("\n%-12s %-10s %8s %18s %18s\n", "program", "loop", "asked", "beacon→request ms",
                "request→beacon ms");
    for (const auto& loop : loops) {
      for (const auto& program : programs) {
        const auto& [waits, loads] = splits[loop.name][program.name];
        std::printf("%-12s %-10s %8zu %18.1f %18.1f\n", program.name.c_str(), loop.name.c_str(),
                    loads.size(), Median(waits), Median(loads));
      }
    }
  }
  std::fflush(stdout);
}

}  // namespace

void LoadsAgainstPeers() {
  test::TestServer server;
  std::vector<Loop> loops;
  for (const char* name : {"frameset", "big", "article"}) loops.emplace_back().name = name;
  ServeLoops(server, loops);
  RunLoops("peer loads", loops);
}

void RealPagesAgainstPeers() {
  test::TestServer server;
  std::vector<Loop> loops;
  ServeRealPages(server, loops);
  RunLoops("real pages", loops);
}

}  // namespace bench

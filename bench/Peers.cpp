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

#include <glib.h>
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

// Every program's window, as far as it can be given one: MiniBrowser and the bare view take it at
// their start; the others are resized once their window shows (for the loops, before the pages
// that are timed).
constexpr int kWindowWidth = 1200;
constexpr int kWindowHeight = 850;
const std::string kGeometry = std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight);

// The peers that are installed here.
std::vector<Peer> InstalledPeers() {
  std::vector<Peer> peers = {
      {"MiniBrowser", {kMiniBrowser, "--geometry=" + kGeometry}},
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

bool Ours(const Peer& program) {
  return program.name.starts_with("KeshIE");
}

// Whether the program is told its window size at its start.
bool Sized(const Peer& program) {
  return program.argv.front() == kMiniBrowser ||
         std::ranges::any_of(program.env,
                             [](const auto& each) { return each.first == "KESHIE_BARE_SIZE"; });
}

// KESHIE_BENCH_VARIANTS="KeshIE no-x=NAME=1,OTHER=2;bare view y=NAME=1": more programs, each
// KeshIE or the bare view (by the name's start) with these in its environment, so that trial
// switches are measured side by side with the build as it is, in the same rounds; PROGRAM=path
// runs another build of it (an earlier one, for a before-and-after table).
void AddVariants(std::vector<Peer>& programs) {
  const char* text = std::getenv("KESHIE_BENCH_VARIANTS");
  if (!text) return;
  gchar** variants = g_strsplit(text, ";", -1);
  for (gchar** variant = variants; *variant; ++variant) {
    gchar** parts = g_strsplit(*variant, "=", 2);
    if (parts[0] && parts[1]) {
      Peer peer{parts[0], {g_str_has_prefix(parts[0], "KeshIE") ? KESHIE_PROGRAM : BARE_PROGRAM}};
      if (!Ours(peer)) peer.env.emplace_back("KESHIE_BARE_SIZE", kGeometry);
      gchar** settings = g_strsplit(parts[1], ",", -1);
      for (gchar** setting = settings; *setting; ++setting) {
        gchar** pair = g_strsplit(*setting, "=", 2);
        if (pair[0] && pair[1]) {
          if (std::string(pair[0]) == "PROGRAM") {
            peer.argv.front() = pair[1];
          } else {
            peer.env.emplace_back(pair[0], pair[1]);
          }
        }
        g_strfreev(pair);
      }
      g_strfreev(settings);
      programs.push_back(std::move(peer));
    }
    g_strfreev(parts);
  }
  g_strfreev(variants);
}

// KeshIE first, then the bare view, then the installed peers.
std::vector<Peer> Contenders() {
  // KeshIE again, writing every console message into a file: the console log's cost.
  const std::string console_file =
      (std::filesystem::temp_directory_path() / "keshie-bench-console.jsonl").string();
  std::vector<Peer> programs = {{"KeshIE", {KESHIE_PROGRAM}},
                                {"KeshIE+log", {KESHIE_PROGRAM, "--console-log=" + console_file}},
                                {"bare view", {BARE_PROGRAM}, {{"KESHIE_BARE_SIZE", kGeometry}}}};
  for (auto& peer : InstalledPeers()) programs.push_back(std::move(peer));
  // KESHIE_BENCH_PROGRAMS="bare view,surf": only these besides KeshIE, which every ratio is of.
  if (const char* only = std::getenv("KESHIE_BENCH_PROGRAMS")) {
    const std::string list = "," + std::string(only) + ",";
    std::erase_if(programs, [&list](const Peer& program) {
      return program.name != "KeshIE" && list.find("," + program.name + ",") == std::string::npos;
    });
  }
  AddVariants(programs);
  return programs;
}

struct PeerFigures {
  std::string name;
  std::vector<double> startup;
  std::vector<double> memory;
};

void PrintPeers(const std::vector<PeerFigures>& rows) {
  // Each round starts every program once: a round's two starts met the machine as it was then,
  // and their ratio moves less than the medians do.
  std::printf("\n%-16s %12s %18s %12s %18s %10s %10s %12s %14s\n", "program", "start-up ms",
              "spread", "PSS MiB", "spread", "ours/it", "ours/it", "each round", "its 95 %");
  const PeerFigures& ours = rows.front();
  for (const auto& row : rows) {
    const double startup = Median(row.startup);
    const double memory = Median(row.memory);
    const Figure each = EachRound({"", "ms", ours.startup, row.startup});
    std::printf("%-16s %12.1f %18s %12.1f %18s %10.3f %10.3f %12.3f %14s\n", row.name.c_str(),
                startup, Spread(row.startup).c_str(), memory, Spread(row.memory).c_str(),
                startup > 0 ? Median(ours.startup) / startup : 0,
                memory > 0 ? Median(ours.memory) / memory : 0, Median(each.ours),
                MedianInterval(each.ours).c_str());
  }
  std::fflush(stdout);
}

// Folders of one start of a program, removed after it: its own home, cache, data and
// configuration, so that every start is a first start, as on a tester's clean machine. The
// toolkit's and the GL driver's caches (GStreamer's plug-in registry, Mesa's shaders) are the
// machine's, not the browser's: they are shared by every start of the run.
class CleanStart {
 public:
  CleanStart() {
    g_autofree gchar* made = g_dir_make_tmp("keshie-bench-XXXXXX", nullptr);
    if (!made) throw std::runtime_error("no folder for a clean start");
    folder_ = made;
  }
  ~CleanStart() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  CleanStart(const CleanStart&) = delete;
  CleanStart& operator=(const CleanStart&) = delete;

  // The environment that points the program at its own folders.
  std::vector<std::pair<std::string, std::string>> Env() const {
    std::vector<std::pair<std::string, std::string>> env;
    for (const char* name :
         {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      const auto path = folder_ / name;
      std::filesystem::create_directories(path);
      env.emplace_back(name, path.string());
    }
    env.emplace_back("GST_REGISTRY", (Shared() / "gstreamer-registry.bin").string());
    env.emplace_back("MESA_SHADER_CACHE_DIR", (Shared() / "mesa").string());
    return env;
  }

 private:
  static std::filesystem::path Shared() {
    static const std::filesystem::path shared = [] {
      g_autofree gchar* made = g_dir_make_tmp("keshie-bench-machine-XXXXXX", nullptr);
      return std::filesystem::path(made ? made : g_get_tmp_dir());
    }();
    return shared;
  }
  std::filesystem::path folder_;
};

// The environment of one start: the program's own, then its clean folders, then `more`.
std::vector<std::pair<std::string, std::string>> StartEnv(
    const Peer& program, const CleanStart& clean,
    const std::vector<std::pair<std::string, std::string>>& more = {}) {
  auto env = clean.Env();
  env.insert(env.end(), more.begin(), more.end());
  env.insert(env.end(), program.env.begin(), program.env.end());
  return env;
}

// Runs an xdotool command on the program's visible window ($w), a few times if need be: a
// program that makes and drops windows as it starts can drop one while xdotool looks through
// them, which fails that look.
void OnWindow(pid_t pid, const std::string& command) {
  const std::string tries =
      "for i in 1 2 3 4 5; do w=$(xdotool search --sync --onlyvisible --pid " +
      std::to_string(pid) + " 2>/dev/null | tail -n 1); [ -n \"$w\" ] && " + command +
      " && exit 0; sleep 0.2; done; exit 1";
  if (std::system(tries.c_str()) != 0) throw std::runtime_error("xdotool: " + command);
}

}  // namespace

void ResizeWindow(pid_t pid, int width, int height) {
  OnWindow(pid, "xdotool windowsize $w " + std::to_string(width) + " " + std::to_string(height));
}

void ClickAt(pid_t pid, int x, int y, const std::string& text) {
  std::string command =
      "eval $(xdotool getwindowgeometry --shell $w) && xdotool mousemove $((X + " +
      std::to_string(x) + ")) $((Y + " + std::to_string(y) + ")) click 1";
  if (!text.empty()) command += " && xdotool key ctrl+a && xdotool type \"" + text + "\"";
  OnWindow(pid, command);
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
      if (!Ours(programs[i])) argv.push_back(address);
      const CleanStart clean;
      const auto program_env = StartEnv(programs[i], clean, env);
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
        const bool ours = Ours(program);
        if (!ours) argv.push_back(first);
        const CleanStart clean;
        Child child(argv, StartEnv(program, clean));
        if (ours) {
          WaitForLineOrStop(child, debug_lines::kBlankPageLoaded, figure,
                            "no blank page from KeshIE", 30s);
          ResizeWindow(child.Pid(), kWindowWidth, kWindowHeight);
          TypeAddress(child.Pid(), first);
        } else if (!Sized(program)) {
          ResizeWindow(child.Pid(), kWindowWidth, kWindowHeight);
        }
        // The loads timed are those after two more once the window has its size.
        const std::size_t from = std::max<std::size_t>(3, loop.seen.size() + 2);
        WaitOrStop(
            figure, program.name + ": the " + loop.name + " loop did not go round",
            [&] { return loop.seen.size() >= loop.timed + from; }, 300s);
        auto& mine = times[loop.name][program.name];
        for (std::size_t i = from; i < loop.timed + from; ++i) {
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
  // Every program loads the same pages in the same order each round, so the k-th load of one is
  // the same page in the same round as the k-th of another: the ratio of the two takes out how
  // much the pages differ from one another, which the spread of each program's loads is mostly.
  // A round's pages share its start and the machine as it was then, so the interval is taken
  // over the rounds, each round's figure the median of its pages' ratios.
  std::printf("\n%-16s %-10s %12s %18s %10s %10s %14s\n", "program", "loop", "load ms", "spread",
              "ours/it", "each round", "its 95 %");
  for (const auto& loop : loops) {
    const auto& mine = times[loop.name]["KeshIE"];
    const double ours = Median(mine);
    for (const auto& program : programs) {
      const auto& values = times[loop.name][program.name];
      const double median = Median(values);
      const std::vector<double> pages = EachRound({"", "ms", mine, values}).ours;
      std::vector<double> each_round;
      for (std::size_t from = 0; from + loop.timed <= pages.size(); from += loop.timed) {
        each_round.push_back(
            Median({pages.begin() + static_cast<std::ptrdiff_t>(from),
                    pages.begin() + static_cast<std::ptrdiff_t>(from + loop.timed)}));
      }
      std::printf("%-16s %-10s %12.1f %18s %10.3f %10.3f %14s\n", program.name.c_str(),
                  loop.name.c_str(), median, Spread(values).c_str(), median > 0 ? ours / median : 0,
                  Median(each_round), MedianInterval(each_round).c_str());
    }
  }
  if (!splits.empty()) {
    std::printf("\n%-16s %-10s %8s %18s %18s\n", "program", "loop", "asked", "beacon→request ms",
                "request→beacon ms");
    for (const auto& loop : loops) {
      for (const auto& program : programs) {
        const auto& [waits, loads] = splits[loop.name][program.name];
        std::printf("%-16s %-10s %8zu %18.1f %18.1f\n", program.name.c_str(), loop.name.c_str(),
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

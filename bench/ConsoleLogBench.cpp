/*
 * Times page loads in two windows that differ in their console log, and the start of two programs
 * up to their first result. The log's cost is taken in alternating order, each load from a settled
 * blank page; for the page that logs heavily, the wait for its lines in the file is timed as well.
 * The capture figure starts a fresh process for each sample and drops the first round. Both work
 * in a temporary folder, removed once the samples are in.
 */
#include "ConsoleLogBench.h"

#include "ChildProcess.h"
#include "browser/ConsoleLog.h"
#include "debug/DebugLines.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace bench {
namespace {

using namespace std::chrono_literals;

// Sets both the page's loop and the number of lines awaited in the file. The figures' names spell
// out 10,000 themselves and must be changed along with it.
constexpr int kLines = 10000;

// mkdtemp replaces the X's in `pattern` itself, so the string holds the new folder's path
// afterwards.
std::filesystem::path NewFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "keshie-bench-console-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no folder for the console logs");
  return pattern;
}

// Counts line ends, so a line still being written does not count, and a file not there yet gives
// 0.
std::size_t LinesIn(const std::filesystem::path& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

}  // namespace

// Each factory is declared before the window made from it, and so is destroyed after it.
std::vector<Figure> ConsoleLogCost(InProcess& in) {
  const auto folder = NewFolder();
  const auto file = folder / "console.jsonl";
  auto logged_options = BrowserLayerOptions("about:blank");
  logged_options.console_log_file = file;
  browser::WebKitBrowserFactory logged_factory(std::move(logged_options), ui::BrowserPrompts());
  Ours logged(logged_factory);
  auto off_options = BrowserLayerOptions("about:blank");
  off_options.console_logs = false;
  browser::WebKitBrowserFactory off_factory(std::move(off_options), ui::BrowserPrompts());
  Ours off(off_factory);
  in.server.Page("/console-10k", "<title>Logs</title><script>for (let i = 0; i < " +
                                     std::to_string(kLines) +
                                     "; ++i) console.log('line ' + i, i);</script>");
  const std::string talker = in.server.Url("/console-10k");
  Settle(2s);

  std::vector<Figure> figures;
  const std::pair<std::string, std::string> pages[] = {{"console log: frameset of 2", in.frameset},
                                                       {"console log: 200 KB, 20 iframes", in.big},
                                                       {"console log: 10,000 lines", talker}};
  Figure written{"console log: 10,000 lines written", "ms", {}, {}};
  for (const auto& [name, url] : pages) {
    Figure cost{name, "ms", {}, {}};
    const bool talks = url == talker;
    // An untimed load in each window comes first, so that the first round does not measure a page
    // the window has not shown before.
    logged.Load(name, url);
    off.Load(name, url);
    for (int run = 0; run < kRuns; ++run) {
      const bool logged_first = run % 2 == 0;
      // The values are the `ours` flag itself: run 0 goes true, false and run 1 false, true, so
      // neither window keeps the advantage of going second.
      for (const bool ours : {logged_first, !logged_first}) {
        Ours& window = ours ? logged : off;
        window.Load(name, "about:blank");
        Settle(300ms);
        // The file keeps growing over the runs, so the wait is for a rise: from 20,000 lines it
        // ends at 30,000. Counting here keeps this first read of the file out of the timed part.
        const std::size_t before = LinesIn(file);
        const auto start = Clock::now();
        const double load = window.Load(name, url);
        (ours ? cost.ours : cost.bare).push_back(load);
        if (!talks) continue;
        if (ours) {
          WaitOrStop(
              written.name, "not every line in the console file",
              [&] { return LinesIn(file) >= before + kLines; }, 60s);
          // Measured from the same start as the load, so it holds the load and whatever writing
          // remains after it.
          written.ours.push_back(Ms(Clock::now() - start));
        } else {
          // This window writes no file, so its load time alone is the baseline.
          written.bare.push_back(load);
        }
      }
    }
    figures.push_back(cost);
  }
  figures.push_back(written);
  std::filesystem::remove_all(folder);
  return figures;
}

Figure CaptureTime(InProcess& in) {
  Figure figure{"capture: start to first picture", "ms", {}, {}};
  const auto folder = NewFolder();
  const std::string url = in.server.Url("/capture");
  in.server.Page("/capture", "<title>Capture</title><p>a page to take</p>");
  // Round -1 runs both programs but records nothing, so that first-start costs such as cold file
  // caches stay out of the figure.
  for (int run = -1; run < kRuns; ++run) {
    for (const bool ours : {true, false}) {
      // A name for each round (shot-0.png for round -1), since a picture left from an earlier
      // round would end the wait at once.
      const auto picture = folder / ("shot-" + std::to_string(run + 1) + ".png");
      const auto start = Clock::now();
      if (ours) {
        Child child(
            {KESHIE_PROGRAM, "--screenshot=" + picture.string(), "--screenshot-delay=0", url});
        WaitOrStop(
            figure.name, "no picture from KeshIE", [&] { return std::filesystem::exists(picture); },
            60s);
        // The time is taken before `child` goes out of scope, so ending the program is not part of
        // it.
        if (run >= 0) figure.ours.push_back(Ms(Clock::now() - start));
      } else {
        Child child({BARE_PROGRAM, url});
        // The page's server is the runner's own: its main loop runs while the line is awaited.
        WaitOrStop(
            figure.name, "no load from the bare view",
            [&] { return child.WaitForLine(debug_lines::kBlankPageLoaded, 5ms); }, 30s);
        if (run >= 0) figure.bare.push_back(Ms(Clock::now() - start));
      }
    }
    std::fprintf(stderr, ".");
  }
  std::filesystem::remove_all(folder);
  return figure;
}

}  // namespace bench

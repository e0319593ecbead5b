/*
 * Measures what the network log costs and checks the files it makes. One function compares page
 * loads with and without the log, one drives a real browser layer and validates the HAR files it
 * leaves, and one times the making and writing of HAR files alone, with no browser. The last two
 * work in temporary folders of their own and report a failure by throwing.
 */
#include "NetworkLogBench.h"

#include "browser/HarFile.h"
#include "browser/HarWriter.h"
#include "browser/NetworkLog.h"
#include "support/HarCheck.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace bench {
namespace {

using namespace std::chrono_literals;

// A positive whole number from the environment, else the fallback: unset, "0", "-5" and "abc" all
// give the fallback, while "12x" gives 12.
int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::filesystem::path NewFolder() {
  // mkdtemp writes the chosen name over the six X's, so the pattern has to be a string of our own
  // that it may change.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "keshie-bench-har-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no folder for the network logs");
  return pattern;
}

}  // namespace

// in.unlogged must be set before the call, as it is dereferenced here.
std::vector<Figure> NetworkLogCost(InProcess& in) {
  return SideBySide(in, *in.unlogged, "network log");
}

// Two parts share one server: first many pages with a file each, then one page that keeps asking.
// Each part removes its folder before its checks can throw, so a failed check leaves no files
// behind.
void NetworkLogFiles() {
  const std::string figure = "network log files";
  const int pages = Setting("KESHIE_BENCH_HAR_PAGES", 100);
  const int seconds = Setting("KESHIE_BENCH_HAR_SECONDS", 60);
  test::TestServer server;
  // Each page asks for one picture and one fetch, with its own number in the query, so no two
  // pages ask for the same URL.
  for (int i = 0; i < pages; ++i) {
    server.Page("/page" + std::to_string(i), "<title>Page " + std::to_string(i) +
                                                 "</title><img src=\"/pic.png?" +
                                                 std::to_string(i) + "\"><script>fetch('/data?" +
                                                 std::to_string(i) + "')</script>");
  }
  server.Page("/pic.png", "not a picture", "image/png");
  server.Page("/data", "{}", "application/json");
  // A fetch every 4 ms is at most 250 a second, or 15,000 in the default 60 seconds: three times
  // what the log keeps. Filling its 5,000 entries takes at least 20 seconds, so a much shorter
  // setting fails the check at the end.
  server.Page("/poller",
              "<title>Poller</title><script>setInterval(() => fetch('/data?' + Date.now()), 4);"
              "</script>");
  const auto folder = NewFolder();
  auto options = BrowserLayerOptions("about:blank");
  options.network_log_folder = folder;
  {
    browser::WebKitBrowserFactory factory(std::move(options), ui::BrowserPrompts());
    // The last page's file is written when its control goes, at the end of this block.
    Layer layer(factory);
    for (int i = 0; i < pages; ++i) layer.Load(figure, server.Url("/page" + std::to_string(i)));
  }
  // Every file is checked and each bad one printed before the verdict, so one run shows all the
  // failures.
  int valid = 0;
  int files = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    ++files;
    const auto check = test::CheckHar(file.path().string());
    if (check.errors.empty()) {
      ++valid;
    } else {
      std::fprintf(stderr, "%s: %s\n", file.path().c_str(), check.errors.c_str());
    }
  }
  std::printf("network log files: %d pages, %d files, %d valid\n", pages, files, valid);
  std::filesystem::remove_all(folder);
  // Both counts are needed: 101 files of which 100 are valid would pass on the valid ones alone.
  if (files != pages || valid != pages)
    throw std::runtime_error(figure + ": not one valid file a page");

  // The poller, in a layer that writes no files: its log is saved at the end.
  browser::WebKitBrowserFactory factory(BrowserLayerOptions("about:blank"), ui::BrowserPrompts());
  Layer layer(factory);
  // Taken before the poller loads, as the base against which the later samples are read.
  const double pss_before = PssMiB(getpid());
  layer.Load(figure, server.Url("/poller"));
  std::printf("poller: UI process PSS %.1f MiB before the page\n", pss_before);
  const auto start = Clock::now();
  // One sample every ten seconds: 60 gives six, 65 also six, and less than 10 none.
  for (int at = 10; at <= seconds; at += 10) {
    Settle(std::chrono::milliseconds(std::min(10, seconds) * 1000));
    std::printf("poller: %3d s, %6d requests, UI process PSS %.1f MiB, process tree %.1f MiB\n",
                static_cast<int>(Ms(Clock::now() - start) / 1000), server.Requests("/data"),
                PssMiB(getpid()), TreePssMiB(getpid()));
    // Shows each sample as it is taken, even when the output goes to a pipe or a file.
    std::fflush(stdout);
  }
  const auto saved = NewFolder();
  const std::string path = (saved / "poller.har").string();
  // The outer optional says whether the callback has come, the inner one holds its error. A
  // successful save is therefore a set outer value with an empty inner one, and the wait must test
  // only the outer.
  std::optional<std::optional<std::string>> outcome;
  layer.browser->SaveNetworkLog(path, false,
                                [&](const std::optional<std::string>& error) { outcome = error; });
  WaitOrStop(
      figure, "no saved poller log", [&] { return outcome.has_value(); }, 30s);
  const auto check = test::CheckHar(path, {"comment"}, {"request.url"});
  std::printf("poller: saved log %s, %zu entries, %s (%s)\n",
              check.errors.empty() ? "valid" : check.errors.c_str(), check.entries.size(),
              check.log.c_str(), outcome->value_or("saved").c_str());
  std::filesystem::remove_all(saved);
  // The count must match exactly: fewer entries mean that the log never filled, more that its
  // bound did not hold.
  if (!check.errors.empty() || check.entries.size() != browser::NetworkLog::kEntriesKept) {
    throw std::runtime_error(figure + ": the poller's log is not 5,000 valid entries");
  }
}

// Times each way of writing on the same log, first on this thread and then through the writer.
// Every handover is followed by a wait, so no two writes of the worker overlap and `done` always
// belongs to the latest one.
std::vector<Figure> HarFileCost() {
  const browser::HarMaker maker{"KeshIE", "1", "KeshIE", "1"};
  const auto folder = NewFolder();
  const auto saved = folder / "saved.har";
  std::vector<Figure> figures;
  for (const std::size_t entries : {std::size_t{100}, browser::NetworkLog::kEntriesKept}) {
    const std::string size = entries == 100 ? "100 requests" : "5,000 entries";
    const auto log =
        test::PageLog(entries, "http://a.test/", browser::NetworkLog::WallClock::now());
    const std::string name = browser::HarFileName(log.Page().url, log.Page().started);
    // Text and whole keep an empty bare column, which makes them absolute figures; file and save
    // are paired.
    Figure text{"HAR text: " + size, "ms", {}, {}};
    Figure file{"HAR page file, UI thread: " + size, "ms", {}, {}};
    Figure save{"HAR save, UI thread: " + size, "ms", {}, {}};
    Figure whole{"HAR page file, worker's whole write: " + size, "ms", {}, {}};
    browser::HarWriter writer;
    bool done = false;
    // Called by the writer with the outcome. An error is printed and still ends the wait.
    const auto told = [&](const browser::HarWriter::Outcome& outcome) {
      if (outcome.error) std::fprintf(stderr, "%s: %s\n", name.c_str(), outcome.error->c_str());
      done = true;
    };
    // Clears `done` after the wait, ready for the next handover.
    const auto wait = [&] {
      WaitOrStop(
          whole.name, "no file", [&] { return done; }, 60s);
      done = false;
    };
    // The first run warms up.
    for (int run = 0; run <= kRuns; ++run) {
      auto start = Clock::now();
      const std::string made = browser::HarText(log, maker);
      const double text_ms = Ms(Clock::now() - start);
      if (made.empty()) throw std::runtime_error("no HAR text");
      start = Clock::now();
      // The text is made anew inside the timed call, since making it on the UI thread is part of
      // the cost compared.
      browser::WriteNewHarFile(folder, name, browser::HarText(log, maker));
      const double file_before = Ms(Clock::now() - start);
      start = Clock::now();
      browser::WriteHarFile(saved, browser::HarText(log, maker));
      const double save_before = Ms(Clock::now() - start);

      // A page's log is the pages' own once it goes: it is moved to the writer.
      browser::NetworkLog going = log;
      start = Clock::now();
      // Only the handover is timed for file_after. whole_ms below counts from the same start, so
      // it includes the handover, the worker's write and the main loop's delivery of the outcome.
      writer.AddNew(folder, std::move(going), maker, told);
      const double file_after = Ms(Clock::now() - start);
      wait();
      const double whole_ms = Ms(Clock::now() - start);
      // A save goes on with the shown page's log: it is copied.
      start = Clock::now();
      writer.Replace(saved, log, maker, std::nullopt, told);
      const double save_after = Ms(Clock::now() - start);
      wait();
      // Empties the folder, saved.har included, so that the next run finds no file of the same
      // name. It must follow the last wait, when the worker has finished.
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove(entry);
      }
      if (run == 0) continue;
      text.ours.push_back(text_ms);
      file.ours.push_back(file_after);
      file.bare.push_back(file_before);
      save.ours.push_back(save_after);
      save.bare.push_back(save_before);
      whole.ours.push_back(whole_ms);
    }
    figures.insert(figures.end(), {text, file, save, whole});
  }
  std::filesystem::remove_all(folder);
  return figures;
}

}  // namespace bench

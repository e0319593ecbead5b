// The network log's pages and their files for sequences of the top-level load's steps: which
// page a late answer of the page's timing belongs to, and when each page's file is due.
#include "browser/NetworkLogPages.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using browser::LogRead;
using browser::LogTiming;
using browser::NetworkLog;
using browser::NetworkLogPages;
using Lines = std::vector<std::string>;

// What a case's steps act on, one after another: the object under test, the state they pass to it
// and the lines they leave. Each step reads this state when it runs, not when the case is built,
// so the order of the steps is the whole scenario.
struct Pages {
  NetworkLogPages pages;
  // Set by each Start, used by Request and Commit, and cleared by Commit. A Complete or Save after
  // the commit therefore cannot learn from here that an error page is shown; NetworkLogPages has
  // to remember it.
  bool error_page_loading = false;
  std::optional<std::string> title;  // of the document shown
  // Only reads really asked for are stored, so a "no read" uses up no number: after one refused
  // save, the next one that succeeds is read 1.
  std::vector<LogRead> reads;        // the shown page's, named by their place, from 1
  Lines out;

  void Read(const char* when, std::optional<LogRead> read) {
    if (!read) {
      out.push_back(std::string(when) + ": no read");
      return;
    }
    reads.push_back(*read);
    out.push_back(std::string(when) + ": read " + std::to_string(reads.size()));
  }
};

using Step = std::function<void(Pages&)>;

// One fixed time for every load and request, so no result here can depend on the clock.
const NetworkLog::WallClock::time_point kWall{};

// Unknown values are left out rather than printed: an empty title and a negative load time add
// nothing. The load time is cut to a whole number, so 80.0 gives "load 80".
std::string Summary(const NetworkLog& log) {
  std::string text = log.Page().url + " | " + std::to_string(log.Entries().size()) + " entries";
  if (!log.Page().title.empty()) text += " | " + log.Page().title;
  if (log.Page().on_load >= 0) text += " | load " + std::to_string(int(log.Page().on_load));
  return text;
}

// Turns the writing of files on. Cases without this step expect no file at a start and none at the
// end.
Step Files() {
  return [](Pages& run) { run.pages.WriteFiles(); };
}
Step Title(const std::string& title) {
  return [title](Pages& run) { run.title = title; };
}
// The file given back is that of the page being left, not of the one starting, and run.title is
// likewise still the old document's title. "Read first" means that the file should wait for one
// more answer before it is taken. The arguments are captured by value because the step runs long
// after they are gone.
Step Start(const std::string& url, bool error_page = false) {
  return [=](Pages& run) {
    run.error_page_loading = error_page;
    const auto file = run.pages.LoadStarted(url, error_page, kWall, run.title);
    if (file) {
      run.out.push_back("start: file " + std::to_string(file->number) +
                        (file->read ? ", read first" : ""));
    }
  };
}
Step ErrorPageStart(const std::string& url) {
  return Start(url, true);
}
Step Commit(const std::string& url) {
  return [url](Pages& run) {
    // The flag is handed over before it is cleared; the other way round, an error page would be
    // committed as an ordinary one.
    run.pages.Committed(url, run.error_page_loading);
    run.error_page_loading = false;
  };
}
// A request of the page that begins and ends.
Step Request(const std::string& url) {
  return [url](Pages& run) {
    // Logs decides first, and a refused request never reaches the log, so it adds neither an entry
    // nor a ticket.
    if (!run.pages.Logs(url, run.error_page_loading)) {
      run.out.push_back(url + " not logged");
      return;
    }
    NetworkLog& log = run.pages.Log();
    const auto ticket =
        log.RequestStarted("GET", url, {}, false, kWall, NetworkLog::Clock::time_point{});
    // It ends at the instant it began and without an error, since only the number of entries
    // matters here.
    log.Ended(ticket, std::nullopt, NetworkLog::Clock::time_point{});
  };
}
Step Complete() {
  return [](Pages& run) { run.Read("complete", run.pages.LoadComplete()); };
}
Step Save() {
  return [](Pages& run) { run.Read("save", run.pages.SaveAsked(run.title)); };
}

// An answer that came. The cases use a default LogTiming for a read that failed. An empty title is
// not set at all, so that the answer does not replace a title already known.
LogTiming Timing(double time_origin, double on_load, const std::string& title = "") {
  LogTiming timing;
  timing.answered = true;
  timing.time_origin = time_origin;
  timing.on_load = on_load;
  if (!title.empty()) timing.title = title;
  return timing;
}
// The answer to the shown page's n-th read (from 1).
Step Answer(std::size_t n, LogTiming timing) {
  // The read is looked up when the step runs and may be answered more than once. With a number
  // that no read was given, at() throws and the test fails.
  return [=](Pages& run) {
    const bool kept = run.pages.Answered(run.reads.at(n - 1), timing);
    run.out.push_back("read " + std::to_string(n) + (kept ? " kept" : " dropped"));
  };
}
// The answer to the last read of the page whose file is `number`.
Step FileAnswer(std::uint64_t number, LogTiming timing) {
  // This read is not in run.reads, because it belongs to a page already left; it is made here with
  // 0 as its first field and the file's number as its second.
  return [=](Pages& run) {
    const bool kept = run.pages.Answered({0, number}, timing);
    run.out.push_back("file " + std::to_string(number) + "'s read" + (kept ? " kept" : " dropped"));
  };
}
// The file is written: its read has come, or its deadline.
Step Take(std::uint64_t number) {
  // Taking hands the log over for good, so a second take of the same number gives "none".
  return [number](Pages& run) {
    const auto log = run.pages.Take(number);
    run.out.push_back("take " + std::to_string(number) + ": " + (log ? Summary(*log) : "none"));
  };
}
Step End() {
  return [](Pages& run) {
    for (const NetworkLog& log : run.pages.AtEnd(run.title)) {
      run.out.push_back("end: " + Summary(log));
    }
  };
}
// The log shown now, as the menu would save it.
Step Shown() {
  return [](Pages& run) { run.out.push_back("shown: " + Summary(run.pages.Log())); };
}

// One scenario: the steps, and every line they must leave, in order. A missing or an extra line
// fails the case as much as a wrong one.
struct Case {
  const char* name;
  std::vector<Step> steps;
  Lines out;
};

// GoogleTest finds this by its name and argument type; without it, a failure would show the
// parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// GoogleTest allows only letters, digits and underscores in these names, and no name twice in one
// suite, so a new case must keep to that.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class NetworkLogPagesCases : public testing::TestWithParam<Case> {};

TEST_P(NetworkLogPagesCases, GiveTheReadsAndTheFiles) {
  Pages run;
  for (const Step& step : GetParam().steps) step(run);
  EXPECT_EQ(run.out, GetParam().out);
}

const char* kA = "http://a.test/";
const char* kB = "http://b.test/";

// When a file is due and which answers still reach it. In the reread case the load time goes from
// 80 to 90 because both answers have time origin 100; in the next one the origin is 200, another
// document's, so 80 stays. An answer after Take is dropped, as the file has already been handed
// over.
INSTANTIATE_TEST_SUITE_P(
    Files, NetworkLogPagesCases,
    testing::Values(
        Case{"NoFolderNoFileAndNoReadAtCompletion",
             {Start(kA), Request(kA), Commit(kA), Complete(), Start(kB), End()},
             {"complete: no read"}},
        Case{"TheNextPageSStartGivesTheLastOneSFileAtOnceWhileItsTimingIsUnknown",
             {Files(), Start(kA), Request(kA), Commit(kA), Start(kB), Take(1), Take(1)},
             {"start: file 1", "take 1: http://a.test/ | 1 entries", "take 1: none"}},
        Case{"OnceReadAtCompletionItIsReadAgainAsItGoesAndWaitsForTheAnswer",
             {Files(), Title("A"), Start(kA), Request(kA), Commit(kA), Complete(),
              Answer(1, Timing(100, 80)), Request(kA + std::string("late")), Start(kB),
              FileAnswer(1, Timing(100, 90)), Take(1)},
             {"complete: read 1", "read 1 kept", "start: file 1, read first", "file 1's read kept",
              "take 1: http://a.test/ | 2 entries | A | load 90"}},
        Case{"AnAnswerFromTheNextPageSDocumentIsNotTheGoingPageS",
             {Files(), Start(kA), Request(kA), Commit(kA), Complete(), Answer(1, Timing(100, 80)),
              Start(kB), Commit(kB), FileAnswer(1, Timing(200, 5)), Take(1)},
             {"complete: read 1", "read 1 kept", "start: file 1, read first",
              "file 1's read dropped", "take 1: http://a.test/ | 1 entries | load 80"}},
        Case{"AFileWrittenAtItsDeadlineTakesNoLateAnswer",
             {Files(), Start(kA), Request(kA), Commit(kA), Complete(), Answer(1, Timing(100, 80)),
              Start(kB), Take(1), FileAnswer(1, Timing(100, 90)), Take(1)},
             {"complete: read 1", "read 1 kept", "start: file 1, read first",
              "take 1: http://a.test/ | 1 entries | load 80", "file 1's read dropped",
              "take 1: none"}},
        Case{"APageWithoutRequestsOrOfTheEngineSOwnGetsNoFile",
             {Files(), Start("about:blank"), Commit("about:blank"), Start(kA), Commit(kA),
              Start(kB), End()},
             {}},
        Case{"TheEndGivesTheFilesStillDueAndTheShownPageSLastUnread",
             {Files(), Start(kA), Request(kA), Commit(kA), Complete(), Answer(1, Timing(100, 80)),
              Start(kB), Request(kB), Commit(kB), Title("B"), End()},
             {"complete: read 1", "read 1 kept", "start: file 1, read first",
              "end: http://a.test/ | 1 entries | load 80", "end: http://b.test/ | 1 entries | B"}}),
    CaseName);

// Which requests and reads count for the shown page. A start drops a read still unanswered, and
// the file is then due without another read; after an answer, even a failed one, the file is read
// first. An error page adds no entries and leaves the failed load's one entry in place. In the
// save case the answer's title "Read" wins over "Shown", which was given with the save.
INSTANTIATE_TEST_SUITE_P(
    Pages, NetworkLogPagesCases,
    testing::Values(Case{"TheEngineSOwnRequestsAreNotLogged",
                         {Start(kA), Request("about:blank"), Request("data:text/plain,x"),
                          Request(kA), Shown()},
                         {"about:blank not logged", "data:text/plain,x not logged",
                          "shown: http://a.test/ | 1 entries"}},
                    Case{"AReadOfAnEarlierDocumentIsDropped",
                         {Files(), Start(kA), Request(kA), Commit(kA), Complete(), Start(kB),
                          Request(kB), Answer(1, Timing(100, 80)), Commit(kB),
                          Answer(1, Timing(100, 80)), Shown()},
                         {"complete: read 1", "start: file 1", "read 1 dropped", "read 1 dropped",
                          "shown: http://b.test/ | 1 entries"}},
                    Case{"TheErrorPageOfAFailedLoadKeepsThatLoadSPageAndIsNotRead",
                         {Files(), Start(kA), Request(kA), ErrorPageStart(kA), Request(kA),
                          Commit(kA), Complete(), Save(), Shown(), Start(kB), Take(1)},
                         {"http://a.test/ not logged", "complete: no read", "save: no read",
                          "shown: http://a.test/ | 1 entries", "start: file 1",
                          "take 1: http://a.test/ | 1 entries"}},
                    Case{"ASaveReadsTheShownDocumentAndTakesItsTitle",
                         {Title("Shown"), Start(kA), Request(kA), Save(), Commit(kA), Save(),
                          Answer(1, Timing(100, 80, "Read")), Shown()},
                         {"save: no read", "save: read 1", "read 1 kept",
                          "shown: http://a.test/ | 1 entries | Read | load 80"}},
                    Case{"AFailedReadLeavesTheLogAsItWas",
                         {Files(), Start(kA), Request(kA), Commit(kA), Complete(),
                          Answer(1, LogTiming{}), Shown(), Start(kB), Take(1)},
                         {"complete: read 1", "read 1 kept", "shown: http://a.test/ | 1 entries",
                          "start: file 1, read first", "take 1: http://a.test/ | 1 entries"}}),
    CaseName);

}  // namespace

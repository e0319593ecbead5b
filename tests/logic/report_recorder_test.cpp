// The page report for sequences of engine facts, and the timing reads the recorder asks for on
// the way: what each sequence leaves in the report, and which reads it asks for and keeps.
#include "browser/ReportRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using browser::LoadReport;
using browser::ReadTicket;
using browser::ReportRecorder;
using browser::ResourceEnd;
using browser::ResourceTicket;
using browser::TimingRead;
using Lines = std::vector<std::string>;

struct Recording {
  ReportRecorder recorder;
  // Keyed by address, so an address asked for again takes the newer ticket; one that is not
  // counted leaves the older ticket in place.
  std::map<std::string, ResourceTicket> resources;
  std::vector<ReadTicket> reads;  // in the order asked; named by their place, from 1
  Lines out;

  // An empty ticket means that the recorder wants no read, and leaves no line. Otherwise the
  // read's number is its place after being added, so the first logs as "read 1" and Result(1, ...)
  // answers it.
  void Handed(const char* when, std::optional<ReadTicket> read) {
    if (!read) return;
    reads.push_back(*read);
    out.push_back(std::string(when) + ": read " + std::to_string(reads.size()));
  }
};

using Fact = std::function<void(Recording&)>;

Fact Start(const std::string& url) {
  return [url](Recording& run) { run.recorder.LoadStarted(url, false); };
}
// The flag marks the page as standing for the load that failed: the report keeps that load's error
// and counts, and the page's own main resource is not counted.
Fact ErrorPageStart(const std::string& url) {
  return [url](Recording& run) { run.recorder.LoadStarted(url, true); };
}
Fact Redirect(const std::string& url) {
  return [url](Recording& run) { run.recorder.Redirected(url); };
}
// Can hand out a read, for a timing that was asked for before the commit or for an open tip.
Fact Commit() {
  return [](Recording& run) { run.Handed("commit", run.recorder.Committed()); };
}
// A cancelled load leaves the report without an error, whatever `error` says.
Fact Fail(const std::string& error, bool cancelled = false) {
  return [=](Recording& run) { run.recorder.LoadFailed(error, cancelled); };
}
Fact Complete() {
  return [](Recording& run) { run.Handed("complete", run.recorder.LoadComplete()); };
}
// Two tips in a row hand out one read: while it is on its way, the second adds none. Before the
// commit neither hands one out, and the commit does so instead.
Fact Tip() {
  return [](Recording& run) { run.Handed("tip", run.recorder.TimingAsked()); };
}
// Opening hands out no read by itself; the next commit or completion does.
Fact TipOpen(bool open) {
  return [open](Recording& run) { run.recorder.TipOpen(open); };
}
// `script_error` picks the count that grows. The summary shows the two counts and not the
// messages, so one address and line serve for all.
Fact Console(const std::string& message, bool script_error) {
  return [=](Recording& run) { run.recorder.ConsoleReported({message, "/p", 1}, script_error); };
}

// A resource named by its address: asked, then ended.
Fact Asked(const std::string& url, bool main = false) {
  return [=](Recording& run) {
    if (const auto ticket = run.recorder.ResourceAsked(main)) {
      run.resources[url] = *ticket;
    } else {
      run.out.push_back(url + " not counted");
    }
  };
}
Fact Ended(ResourceEnd end) {
  return [end](Recording& run) {
    // False when the ticket is from a load that has since been replaced; the end then changes
    // nothing in the report. An address that never got a ticket throws from at().
    if (!run.recorder.ResourceEnded(run.resources.at(end.url), end)) {
      run.out.push_back(end.url + " of another load");
    }
  };
}
// Ended with an answer, not necessarily a good one: with status 404 or 500 the resource counts as
// failed, listed as "404 Not Found", or as "500" alone when the reason is empty.
Fact Loaded(const std::string& url, int status = 200, const std::string& reason = "OK") {
  ResourceEnd end;
  end.url = url;
  end.status = status;
  end.reason = reason;
  end.mime_type = "text/html";
  return Ended(end);
}
Fact Failed(const std::string& url, const std::string& error) {
  ResourceEnd end;
  end.url = url;
  end.error = error;
  return Ended(end);
}
Fact Cancelled(const std::string& url) {
  ResourceEnd end;
  end.url = url;
  // Both the error and the flag are set, and the flag decides: the resource stays in the asked
  // count and enters neither the loaded nor the failed one.
  end.error = "Load request cancelled";
  end.cancelled = true;
  return Ended(end);
}

// The document's timing, with the load event at `load_event` ms, and its frames.
TimingRead Timing(double load_event, std::vector<std::string> frames = {},
                  std::int64_t page_redirects = 0, std::optional<double> redirect = {}) {
  TimingRead read;
  read.timing.emplace();
  read.timing->redirects = page_redirects;
  read.timing->redirect = redirect;
  read.timing->load_event = load_event;
  for (const auto& url : frames) read.frames.push_back({1, url});
  read.frame_count = static_cast<std::int64_t>(frames.size());
  return read;
}
// What the n-th read asked for (from 1) gave.
Fact Result(std::size_t n, TimingRead read) {
  return [n, read](Recording& run) {
    // Tickets are stored from 0 and named from 1. A number that was never handed out throws here,
    // so a case can't answer a read that the recorder did not ask for.
    const bool kept = run.recorder.TimingResult(run.reads.at(n - 1), read);
    run.out.push_back("read " + std::to_string(n) + (kept ? " kept" : " dropped"));
  };
}

// The report in a line, its parts at their defaults left out.
std::string Summary(const LoadReport& report) {
  std::string text = report.url;
  if (report.status) text += " | " + std::to_string(*report.status) + " " + report.reason;
  if (!report.error.empty()) text += " | error " + report.error;
  text += " | asked " + std::to_string(report.asked) + " loaded " + std::to_string(report.loaded) +
          " failed " + std::to_string(report.failed);
  for (const auto& failure : report.failures) {
    text += " | " + failure.url + " (" + failure.reason + ")";
  }
  if (report.script_errors || report.console_errors) {
    text += " | errors " + std::to_string(report.script_errors) + "+" +
            std::to_string(report.console_errors);
  }
  // The time stands only beside a count above 0, and int() cuts its fraction: 2 redirects in 5.0
  // ms give "redirects 2 in 5".
  if (report.timing.redirects) {
    text += " | redirects " + std::to_string(report.timing.redirects);
    if (report.timing.redirect) text += " in " + std::to_string(int(*report.timing.redirect));
  }
  // Frames appear only with a read, so a report whose figures were dropped ends before "read:".
  if (report.timing_read) {
    text += " | read:";
    if (report.timing.load_event) text += " load " + std::to_string(int(*report.timing.load_event));
    text += " frames " + std::to_string(report.frame_count);
    for (const auto& frame : report.frames) text += " " + frame.url;
  }
  return text;
}

// `report` is the summary after the last fact; `out` holds what came up on the way: reads handed
// out, results kept or dropped, and resources not counted or of another load.
struct Case {
  const char* name;
  std::vector<Fact> facts;
  std::string report;
  Lines out;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class ReportRecorderCases : public testing::TestWithParam<Case> {};

TEST_P(ReportRecorderCases, GiveTheReportAndTheReads) {
  Recording run;
  for (const auto& fact : GetParam().facts) fact(run);
  EXPECT_EQ(Summary(run.recorder.Report()), GetParam().report);
  EXPECT_EQ(run.out, GetParam().out);
}

const std::vector<std::string> kEleven{"/1", "/2", "/3", "/4",  "/5", "/6",
                                       "/7", "/8", "/9", "/10", "/11"};

// The page itself and eleven failures make 12 asked, 1 loaded and 11 failed, while the list ends
// at /10, its tenth entry.
std::vector<Fact> ElevenFailures() {
  std::vector<Fact> facts{Start("/p"), Asked("/p", true), Commit(), Loaded("/p")};
  for (const auto& url : kEleven) {
    facts.push_back(Asked(url));
    facts.push_back(Loaded(url, 404, "Not Found"));
  }
  return facts;
}

// In the last case /late.png keeps the ticket it got under /a, so its failure after /b has started
// is refused. The error "boom" went with /a, and "late" alone gives 0+1.
INSTANTIATE_TEST_SUITE_P(
    Resources, ReportRecorderCases,
    testing::Values(
        Case{"ACancelledResourceIsNeitherLoadedNorFailed",
             {Start("/p"), Asked("/p", true), Commit(), Asked("/a.png"), Asked("/b.png"),
              Cancelled("/a.png"), Loaded("/b.png"), Loaded("/p")},
             "/p | 200 OK | asked 3 loaded 2 failed 0",
             {}},
        Case{"ACancelledLoadHasNoError",
             {Start("/p"), Asked("/p", true), Cancelled("/p"), Fail("Load request cancelled", true),
              Complete()},
             "/p | asked 1 loaded 0 failed 0",
             {}},
        Case{"AFailureAfterACancelCounts",
             {Start("/p"), Asked("/p", true), Commit(), Loaded("/p"), Asked("/a.png"),
              Asked("/b.png"), Asked("/c.png"), Cancelled("/a.png"),
              Failed("/b.png", "Could not connect"), Loaded("/c.png", 500, "")},
             "/p | 200 OK | asked 4 loaded 1 failed 2 | /b.png (Could not connect) | /c.png (500)",
             {}},
        Case{"TheMainResourceAnswersWithAnError",
             {Start("/p"), Asked("/p", true), Loaded("/p", 404, "Not Found")},
             "/p | 404 Not Found | asked 1 loaded 0 failed 1 | /p (404 Not Found)",
             {}},
        Case{"TheEleventhFailureIsCountedAndNotListed",
             ElevenFailures(),
             "/p | 200 OK | asked 12 loaded 1 failed 11 | /1 (404 Not Found) | /2 (404 Not Found) "
             "| /3 (404 Not Found) | /4 (404 Not Found) | /5 (404 Not Found) | /6 (404 Not Found) "
             "| /7 (404 Not Found) | /8 (404 Not Found) | /9 (404 Not Found) "
             "| /10 (404 Not Found)",
             {}},
        Case{"TheNextLoadBeginsAnewAndTheFormersResourcesStayOut",
             {Start("/a"), Asked("/a", true), Commit(), Loaded("/a"), Asked("/late.png"),
              Console("boom", true), Start("/b"), Asked("/b", true),
              Failed("/late.png", "Could not connect"), Loaded("/b"), Console("late", false)},
             "/b | 200 OK | asked 1 loaded 1 failed 0 | errors 0+1",
             {"/late.png of another load"}}),
    CaseName);

// In the chain the resource is named /c from the start, the address it ends at, since Ended looks
// up its ticket by that name. The two redirects that the load saw win over the timing's 0, and the
// timing still gives the 5 ms.
INSTANTIATE_TEST_SUITE_P(
    Redirects, ReportRecorderCases,
    testing::Values(
        // The page's timing counts no redirect to another origin; the load saw both.
        Case{"AChainIsOneResourceAtItsLastAddress",
             {Start("/a"), Asked("/c", true), Redirect("/b"), Redirect("/c"), Commit(),
              Loaded("/c"), Tip(), Result(1, Timing(40, {}, 0, 5.0))},
             "/c | 200 OK | asked 1 loaded 1 failed 0 | redirects 2 in 5 | read: load 40 frames 0",
             {"tip: read 1", "read 1 kept"}},
        Case{"AReadWithoutRedirectsHasNoRedirectTime",
             {Start("/a"), Commit(), Tip(), Result(1, Timing(40, {}, 0, 5.0))},
             "/a | asked 0 loaded 0 failed 0 | read: load 40 frames 0",
             {"tip: read 1", "read 1 kept"}}),
    CaseName);

// In the first case the tip before the commit gets no read, nor does the failed load's completion;
// the error page's commit hands out read 1 and its completion read 2, whose 4 ms replace the 3. In
// the second, read 2 is still on its way when the error page starts, so its result is dropped, and
// the page's commit asks anew with read 3.
INSTANTIATE_TEST_SUITE_P(
    FailedLoads, ReportRecorderCases,
    testing::Values(
        // A tip asked while the load fails is answered by the error page that stands for it.
        Case{"TheErrorPageKeepsTheFailedLoadsReport",
             {Start("/down"), Tip(), Asked("/down", true), Failed("/down", "Could not connect"),
              Fail("Could not connect"), Complete(), ErrorPageStart("/down"), Asked("/down", true),
              Commit(), Result(1, Timing(3)), Complete(), Result(2, Timing(4))},
             "/down | error Could not connect | asked 1 loaded 0 failed 1 "
             "| /down (Could not connect) | read: load 4 frames 0",
             {"/down not counted", "commit: read 1", "read 1 kept", "complete: read 2",
              "read 2 kept"}},
        // A blocked port's blank page commits before it is shown as failed.
        Case{"TheFailedPagesFiguresGoWithIt",
             {Start("/p"), Commit(), Tip(), Result(1, Timing(9, {"/f"})), Complete(),
              ErrorPageStart("/p"), Result(2, Timing(9, {"/f"})), Commit()},
             "/p | asked 0 loaded 0 failed 0",
             {"tip: read 1", "read 1 kept", "complete: read 2", "read 2 dropped",
              "commit: read 3"}}),
    CaseName);

// A timing asked for during a load is read twice, as the first result can come before the load
// event and the later frames: 0 ms with /f1, then 310 ms with /slow added. Asked for after
// completion, it is read once. An open tip gives /a both reads; once it is closed, /b gets none.
INSTANTIATE_TEST_SUITE_P(
    Reads, ReportRecorderCases,
    testing::Values(
        Case{"NothingIsReadUnasked",
             {Start("/p"), Commit(), Complete(), Tip(), Tip(), Result(1, Timing(30, {"/f"}))},
             "/p | asked 0 loaded 0 failed 0 | read: load 30 frames 1 /f",
             {"tip: read 1", "read 1 kept"}},
        // Before the commit the document shown is the former one: it is never read.
        Case{"ATimingAskedBeforeTheCommitIsReadAfterItAndAtCompletion",
             {Start("/a"), Commit(), Complete(), Start("/b"), Tip(), Tip(), Commit(),
              Result(1, Timing(0, {})), Complete(), Result(2, Timing(350, {"/f1", "/slow"}))},
             "/b | asked 0 loaded 0 failed 0 | read: load 350 frames 2 /f1 /slow",
             {"commit: read 1", "read 1 kept", "complete: read 2", "read 2 kept"}},
        // The tip was asked of the former page, not of the next one.
        Case{"AReadOfTheFormerDocumentIsDropped",
             {Start("/a"), Commit(), Complete(), Tip(), Start("/b"), Result(1, Timing(20, {"/x"})),
              Commit()},
             "/b | asked 0 loaded 0 failed 0",
             {"tip: read 1", "read 1 dropped"}},
        Case{"AskedDuringTheLoadReadsNowAndOnceMoreAtCompletion",
             {Start("/p"), Commit(), Tip(), Tip(), Result(1, Timing(0, {"/f1"})), Complete(), Tip(),
              Result(2, Timing(310, {"/f1", "/slow"}))},
             "/p | asked 0 loaded 0 failed 0 | read: load 310 frames 2 /f1 /slow",
             {"tip: read 1", "read 1 kept", "complete: read 2", "read 2 kept"}},
        Case{"AnOpenTipReadsEveryLoadUntilItCloses",
             {TipOpen(true), Start("/a"), Commit(), Complete(), TipOpen(false), Start("/b"),
              Commit(), Complete()},
             "/b | asked 0 loaded 0 failed 0",
             {"commit: read 1", "complete: read 2"}},
        Case{"ATipOpenedDuringTheLoadReadsAtCompletion",
             {Start("/a"), Commit(), TipOpen(true), Complete()},
             "/a | asked 0 loaded 0 failed 0",
             {"complete: read 1"}}),
    CaseName);

}  // namespace

// The control's load events for each sequence of engine facts that a kind of page gives, as the
// engine tests record them, compared as whole lists.
#include "browser/LoadSequencer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using browser::DocumentReport;
using browser::LoadEvent;
using browser::LoadEvents;
using browser::LoadSequencer;
using Lines = std::vector<std::string>;

std::string Name(LoadEvent event) {
  switch (event) {
    case LoadEvent::UnderWayBegins:
      return "DownloadBegin";
    case LoadEvent::UnderWayEnds:
      return "DownloadComplete";
    case LoadEvent::FrameComplete:
      return "DocumentComplete frame";
    case LoadEvent::TopComplete:
      return "DocumentComplete top";
  }
  return "?";
}

// One fact of the engine's, and what the sequencer gives for it.
using Fact = std::function<void(LoadSequencer&, Lines&)>;

Fact Giving(std::function<LoadEvents(LoadSequencer&)> fact) {
  return [fact](LoadSequencer& loads, Lines& out) {
    for (const LoadEvent event : fact(loads)) out.push_back(Name(event));
  };
}

Fact Quiet(std::function<void(LoadSequencer&)> fact) {
  return [fact](LoadSequencer& loads, Lines&) { fact(loads); };
}

Fact Asked(const std::string& url) {
  return Quiet([url](LoadSequencer& l) {
    l.Asked(url);
    l.Decided(url, false);
  });
}
Fact Started() {
  return Giving([](LoadSequencer& l) { return l.Started(); });
}
Fact Committed(const std::string& uri) {
  return Quiet([uri](LoadSequencer& l) { l.Committed(uri); });
}
Fact Failed(const std::string& uri) {
  return Quiet([uri](LoadSequencer& l) { l.Failed(uri); });
}
Fact Stopped() {
  return Quiet([](LoadSequencer& l) { l.Stopped(); });
}
Fact Finished() {
  return Giving([](LoadSequencer& l) { return l.Finished(); });
}
Fact Document(DocumentReport::Stage stage, const std::string& doc, const std::string& url,
              std::int64_t frames) {
  return Giving([=](LoadSequencer& l) {
    DocumentReport report;
    report.stage = stage;
    report.doc = doc;
    report.url = url;
    report.title = "T " + doc;
    report.has_body = true;
    report.body = "<p>" + doc + "</p>";
    report.frames = frames;
    return l.Reported(report);
  });
}
Fact Parsed(const std::string& doc, const std::string& url, std::int64_t frames = 0) {
  return Document(DocumentReport::Stage::Parsed, doc, url, frames);
}
Fact Loaded(const std::string& doc, const std::string& url, std::int64_t frames = 0) {
  return Document(DocumentReport::Stage::Loaded, doc, url, frames);
}
Fact FrameLoaded(const std::string& doc, std::int64_t top_frames) {
  return Giving([=](LoadSequencer& l) {
    return l.Reported(browser::FrameLoadReport{doc, top_frames});
  });
}
Fact PageMade() {
  return [](LoadSequencer& l, Lines& out) {
    if (const auto url = l.PageMade()) out.push_back("LoadAgain " + *url);
  };
}
Fact DownloadStarted() {
  return Giving([](LoadSequencer& l) { return l.FileDownloadStarted(); });
}
Fact ProcessGone() {
  return Giving([](LoadSequencer& l) { return l.ProcessGone(); });
}

// A whole plain load of `url` whose document the extension names `doc`.
std::vector<Fact> PlainLoad(const std::string& url, const std::string& doc) {
  return {Asked(url), Started(), Committed(url), Parsed(doc, url), Loaded(doc, url), Finished()};
}

std::vector<Fact> Then(std::vector<Fact> first, const std::vector<Fact>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct Sequence {
  const char* name;
  std::vector<Fact> facts;
  Lines expected;
  // What the document snapshot says afterwards: its URL, or empty for no document.
  std::string document_url;
  std::int64_t frames = 0;
};

void PrintTo(const Sequence& s, std::ostream* out) {
  *out << s.name;
}

const std::string kA = "http://127.0.0.1/a";
const std::string kB = "http://127.0.0.1/b";
const std::string kFs = "http://127.0.0.1/frameset";
const std::string kRefused = "http://127.0.0.1:9/x";

const Sequence kSequences[] = {
    {"PlainPage",
     PlainLoad(kA, "d1"),
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top"},
     kA},
    {"FramesetOfTwo",
     {Asked(kFs), Started(), Committed(kFs), Parsed("d1", kFs, 2), FrameLoaded("d1", 2),
      FrameLoaded("d1", 2), Loaded("d1", kFs, 2), Finished()},
     {"DownloadBegin", "DownloadComplete", "DocumentComplete frame", "DocumentComplete frame",
      "DocumentComplete top"},
     kFs,
     2},
    {"PageWithAnIframe",
     {Asked(kA), Started(), Committed(kA), Parsed("d1", kA, 1), FrameLoaded("d1", 1),
      Loaded("d1", kA, 1), Finished()},
     {"DownloadBegin", "DownloadComplete", "DocumentComplete frame", "DocumentComplete top"},
     kA,
     1},
    // The engine fails the load, then loads its error page, which completes the failed load's
    // download and stands for the address that failed.
    {"FailedLoadWithItsErrorPage",
     {Asked(kRefused), Started(), Failed(kRefused), Finished(), Started(), Committed("about:blank"),
      Parsed("e1", "about:blank"), Loaded("e1", "about:blank"), Finished()},
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top"},
     kRefused},
    {"FrameNavigatedAfterThePageFinished",
     {Asked(kFs), Started(), Committed(kFs), Parsed("d1", kFs, 2), FrameLoaded("d1", 2),
      FrameLoaded("d1", 2), Loaded("d1", kFs, 2), Finished(), FrameLoaded("d1", 2)},
     {"DownloadBegin", "DownloadComplete", "DocumentComplete frame", "DocumentComplete frame",
      "DocumentComplete top", "DocumentComplete frame"},
     kFs,
     2},
    {"StoppedBeforeAnyDocument",
     {Asked(kA), Started(), Stopped(), Finished()},
     {"DownloadBegin", "DownloadComplete"},
     ""},
    {"Refresh",
     Then(PlainLoad(kA, "d1"),
          {Started(), Committed(kA), Parsed("d2", kA), Loaded("d2", kA), Finished()}),
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top", "DownloadBegin",
      "DownloadComplete", "DocumentComplete top"},
     kA},
    // The engine ends the first load before it starts the second.
    {"LoadReplacedAfterItEnded",
     Then({Asked(kA), Started(), Stopped(), Finished()}, PlainLoad(kB, "d1")),
     {"DownloadBegin", "DownloadComplete", "DownloadBegin", "DownloadComplete",
      "DocumentComplete top"},
     kB},
    {"LoadStartedBeforeTheLastEnded",
     Then({Asked(kA), Started()}, PlainLoad(kB, "d1")),
     {"DownloadBegin", "DownloadComplete", "DownloadBegin", "DownloadComplete",
      "DocumentComplete top"},
     kB},
    {"CrashDuringALoad",
     {Asked(kA), Started(), Committed(kA), ProcessGone(), Finished()},
     {"DownloadBegin", "DownloadComplete"},
     kA},
    // The frame has loaded when the parsed document is first reported: it completes first.
    {"FrameLoadedWhileItsParentIsParsed",
     {Asked(kA), Started(), Committed(kA), FrameLoaded("d1", 1), Parsed("d1", kA, 1),
      Loaded("d1", kA, 1), Finished()},
     {"DownloadBegin", "DocumentComplete frame", "DownloadComplete", "DocumentComplete top"},
     kA,
     1},
    // Reports of the document being replaced, sent before the new load committed, and late
    // ones of a document gone, change nothing.
    {"ReportsOfTheDocumentReplaced",
     Then(PlainLoad(kA, "d1"),
          {Asked(kB), Started(), Loaded("d1", kA), FrameLoaded("d1", 3), Committed(kB),
           FrameLoaded("d1", 3), Parsed("d1", kA), Parsed("d2", kB), Loaded("d2", kB), Finished()}),
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top", "DownloadBegin",
      "DownloadComplete", "DocumentComplete top"},
     kB},
    // document.open makes a new document without a load: it completes on its own load.
    {"DocumentOpenedWithoutALoad",
     Then(PlainLoad(kA, "d1"), {Parsed("d2", kA), Loaded("d2", kA)}),
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top", "DocumentComplete top"},
     kA},
    {"TopDocumentCompletesOnce",
     Then(PlainLoad(kA, "d1"), {Loaded("d1", kA)}),
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top"},
     kA},
    // A page of the program's own standing in for an address.
    {"StandInPage",
     {Quiet([](LoadSequencer& l) { l.StandInAsked(kRefused); }), Started(),
      Committed("about:blank"), Parsed("s1", "about:blank"), Loaded("s1", "about:blank"),
      Finished()},
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top"},
     kRefused},
    // The engine replaced the page's process while an asked-for load was on its way: asked for
    // again, once.
    {"LoadLostWithAReplacedProcess",
     {Asked(kA), PageMade(), PageMade(), Started(), Committed(kA), Parsed("d1", kA),
      Loaded("d1", kA), Finished()},
     {"LoadAgain " + kA, "DownloadBegin", "DownloadComplete", "DocumentComplete top"},
     kA},
    {"NothingAskedAgainOnceTheLoadBegan",
     {Asked(kA), Started(), PageMade()},
     {"DownloadBegin"},
     ""},
    // A response that became a download ends its load as an interrupted one; the page shown
    // stays, and the download adds nothing.
    {"ResponseTurnedIntoADownload",
     Then(PlainLoad(kA, "d1"), {Asked(kB), Started(), DownloadStarted(), Stopped(), Finished()}),
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top", "DownloadBegin",
      "DownloadComplete"},
     kA},
    // A link that asks to be saved begins no load: the download is its begin and its end.
    {"LinkThatAsksToBeSaved",
     Then(PlainLoad(kA, "d1"), {DownloadStarted()}),
     {"DownloadBegin", "DownloadComplete", "DocumentComplete top", "DownloadBegin",
      "DownloadComplete"},
     kA},
    {"NothingAskedAgainForAnAddressThatBecameADownload",
     {Asked(kA), DownloadStarted(), PageMade()},
     {"DownloadBegin", "DownloadComplete"},
     ""},
    {"NothingAskedAgainBeforeTheDecision",
     {Quiet([](LoadSequencer& l) { l.Asked(kA); }), PageMade()},
     {},
     ""},
    {"NothingAskedAgainAfterACancelledDecision",
     {Quiet([](LoadSequencer& l) {
        l.Asked(kA);
        l.Decided(kA, true);
      }),
      PageMade()},
     {},
     ""},
};

class LoadSequencerTest : public testing::TestWithParam<Sequence> {};

TEST_P(LoadSequencerTest, GivesTheEventsOfTheControlInOrder) {
  const Sequence& s = GetParam();
  LoadSequencer loads;
  Lines events;
  for (const Fact& fact : s.facts) fact(loads, events);
  EXPECT_EQ(events, s.expected);
  const auto document = loads.Document();
  if (s.document_url.empty()) {
    EXPECT_EQ(document, nullptr);
  } else {
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->url, s.document_url);
    EXPECT_EQ(document->frames, s.frames);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, LoadSequencerTest, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& info) {
                           return std::string(info.param.name);
                         });

// The error page is read as the page of the address that failed; its title and body are its own.
TEST(LoadSequencerDocument, ErrorPageKeepsTheFailedAddressAndReadsItsOwnContent) {
  LoadSequencer loads;
  Lines events;
  for (const Fact& fact : {Asked(kRefused), Started(), Failed(kRefused), Finished(), Started(),
                           Committed("about:blank"), Parsed("e1", "about:blank")}) {
    fact(loads, events);
  }
  const auto document = loads.Document();
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->is_error_page);
  EXPECT_EQ(document->url, kRefused);
  EXPECT_EQ(document->title, "T e1");
  EXPECT_EQ(document->body, "<p>e1</p>");
}

// A body left out of a report is unchanged; a report without a body clears it.
TEST(LoadSequencerDocument, BodyFollowsTheReports) {
  LoadSequencer loads;
  Lines events;
  for (const Fact& fact : PlainLoad(kA, "d1")) fact(loads, events);
  DocumentReport unchanged;
  unchanged.stage = DocumentReport::Stage::Loaded;
  unchanged.doc = "d1";
  unchanged.url = kA;
  unchanged.has_body = true;
  loads.Reported(unchanged);
  EXPECT_EQ(loads.Document()->body, "<p>d1</p>");
  DocumentReport gone = unchanged;
  gone.has_body = false;
  loads.Reported(gone);
  EXPECT_FALSE(loads.Document()->has_body);
  EXPECT_EQ(loads.Document()->body, "");
}

// A document handed out keeps what it read: the next load makes a snapshot of its own.
TEST(LoadSequencerDocument, EachCommittedLoadHasASnapshotOfItsOwn) {
  LoadSequencer loads;
  Lines events;
  for (const Fact& fact : PlainLoad(kA, "d1")) fact(loads, events);
  const auto first = loads.Document();
  for (const Fact& fact : PlainLoad(kB, "d2")) fact(loads, events);
  EXPECT_EQ(first->url, kA);
  EXPECT_EQ(loads.Document()->url, kB);
}

}  // namespace

// The events that the WebKit layer raises for each kind of page, compared as whole sequences.
#include "EngineFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {
namespace {

// The PlainPage case checks for the title A, so the markup and that check have to change together.
constexpr const char* kPlain = "<title>A</title><p>a</p>";

// Pages every case may use.
void AddPages(test::TestServer& server) {
  server.Page("/a", kPlain);
  server.Page("/b", "<title>B</title><p>b</p>");
  server.Page("/f1", "<title>F1</title>1");
  server.Page("/f2", "<title>F2</title>2");
  server.Page("/f3", "<title>F3</title>3");
  // The order of the two frames matters: the expected sequences name /f1 before /f2, and
  // FrameNavigatedAfterThePageFinished picks the second one as frames[1].
  server.Page("/frameset",
              "<title>FS</title><frameset cols='50%,50%'><frame src='/f1'><frame src='/f2'>"
              "</frameset>");
  server.Page("/iframe", "<title>IF</title><body><iframe src='/f1'></iframe></body>");
  server.Redirect("/moved", "/a");
  // No case releases this page, so a load of it ends only when it is stopped or another navigation
  // replaces it.
  server.Stall("/stall");
}

// Declared ahead because each type needs the other: the functions in SequenceCase take a
// LoadSequence&, and LoadSequence derives from WithParamInterface<SequenceCase>. A reference in a
// std::function signature needs no complete type.
class LoadSequence;

struct SequenceCase {
  const char* name;
  // Starts the loads; returns when the case's own waiting is done.
  std::function<void(LoadSequence&)> run;
  // The complete list, in order, not a selection. "$closed" stands for an address that is known
  // only once the fixture exists, and the test body fills it in.
  std::vector<std::string> expected;
  // Further checks after the sequence.
  std::function<void(LoadSequence&)> check = nullptr;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const SequenceCase& c, std::ostream* out) {
  *out << c.name;
}

// The helpers are public because the lambdas in the table are not members and reach them through a
// LoadSequence&.
class LoadSequence : public EngineTest, public testing::WithParamInterface<SequenceCase> {
 public:
  // Only starts the load. A case can therefore act in the middle of it, which LoadAndWait would
  // not allow.
  void Go(const std::string& path) { Browser().Navigate(server.Url(path)); }
  // Lines recorded before the call count too, so waiting for the second occurrence of a line needs
  // a count of 2.
  bool WaitForLine(const std::string& line, int count = 1) {
    return test::WaitFor([&] { return recorder.Count(line) >= count; });
  }
  test::ClosedPort closed;
};

TEST_P(LoadSequence, RaisesTheEventsOfTheControlInOrder) {
  AddPages(server);
  const SequenceCase& c = GetParam();
  // A failed ASSERT inside the lambda leaves only the lambda. The comparison below still runs and
  // prints the events that did arrive.
  c.run(*this);
  std::vector<std::string> expected;
  for (std::string line : c.expected) {
    // The recorder gives the test server's pages by path but an address on the closed port in
    // full. In "BeforeNavigate2 $closed" the marker is found at 16 and its 7 characters make way
    // for the whole address. Only the first marker in a line is replaced.
    if (const auto at = line.find("$closed"); at != std::string::npos) {
      line.replace(at, 7, closed.Url("/x"));
    }
    expected.push_back(line);
  }
  // At least as many, not exactly as many: with surplus events the wait still ends, and the
  // comparison below reports them.
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Events().size() >= expected.size(); }))
      << test::Lines(recorder.Events());
  Flush(Browser());  // anything raised after the expected lines shows up now
  EXPECT_EQ(recorder.Events(), expected) << test::Lines(recorder.Events());
  if (c.check) c.check(*this);
}

// In these sequences DownloadBegin and DownloadComplete enclose the top-level load only. A frame
// adds its own BeforeNavigate2 and, unless it was cancelled, a "DocumentComplete frame", which
// comes ahead of the top document's completion when both belong to one load.
const SequenceCase kSequences[] = {
    {"PlainPage",
     [](LoadSequence& t) { t.Go("/a"); },
     {"BeforeNavigate2 /a", "DownloadBegin", "DownloadComplete", "DocumentComplete top"},
     [](LoadSequence& t) {
       auto html = t.Browser().Document()->AsHtmlDocument();
       EXPECT_EQ(html->Title(), "A");
     }},
    {"FramesetOfTwo",
     [](LoadSequence& t) { t.Go("/frameset"); },
     {"BeforeNavigate2 /frameset", "DownloadBegin", "BeforeNavigate2 /f1", "BeforeNavigate2 /f2",
      "DownloadComplete", "DocumentComplete frame", "DocumentComplete frame",
      "DocumentComplete top"}},
    {"PageWithAnIframe",
     [](LoadSequence& t) { t.Go("/iframe"); },
     {"BeforeNavigate2 /iframe", "DownloadBegin", "BeforeNavigate2 /f1", "DownloadComplete",
      "DocumentComplete frame", "DocumentComplete top"}},
    {"ServerRedirect",
     [](LoadSequence& t) { t.Go("/moved"); },
     {"BeforeNavigate2 /moved", "DownloadBegin", "BeforeNavigate2 /a", "DownloadComplete",
      "DocumentComplete top"},
     [](LoadSequence& t) {
       EXPECT_EQ(t.Browser().Document()->AsHtmlDocument()->Url(), t.server.Url("/a"));
     }},
    {"RefusedConnectionCompletesOnceWithTheErrorPage",
     [](LoadSequence& t) { t.Browser().Navigate(t.closed.Url("/x")); },
     {"BeforeNavigate2 $closed", "DownloadBegin", "DownloadComplete", "DocumentComplete top"},
     [](LoadSequence& t) {
       auto html = t.Browser().Document()->AsHtmlDocument();
       ASSERT_TRUE(html);
       // The error page goes by the address that was asked for, and it has a body with content, so
       // callers can read it like a loaded page.
       EXPECT_EQ(html->Url(), t.closed.Url("/x"));
       ASSERT_TRUE(html->Body());
       EXPECT_FALSE(html->Body()->InnerHtml().empty());
     }},
    {"FrameNavigatedAfterThePageFinished",
     [](LoadSequence& t) {
       t.Go("/frameset");
       ASSERT_TRUE(t.WaitForLine("DocumentComplete top"));
       // Run only after the top document has completed, so that the frame's navigation stands
       // apart from the page load: it adds two lines and no download events. The lambda need not
       // wait for them, since the test body waits until all ten expected lines are there.
       ASSERT_EQ(t.Exec(t.Browser(), "frames[1].location = '/f3'"), std::nullopt);
     },
     {"BeforeNavigate2 /frameset", "DownloadBegin", "BeforeNavigate2 /f1", "BeforeNavigate2 /f2",
      "DownloadComplete", "DocumentComplete frame", "DocumentComplete frame",
      "DocumentComplete top", "BeforeNavigate2 /f3", "DocumentComplete frame"}},
    {"StoppedLoad",
     [](LoadSequence& t) {
       t.Go("/stall");
       ASSERT_TRUE(t.WaitForLine("DownloadBegin"));
       // DownloadBegin alone does not show that the server was reached. Waiting for the request
       // makes the stop hit a load that is waiting for its answer. It then ends with
       // DownloadComplete but no DocumentComplete, and no document exists.
       ASSERT_TRUE(test::WaitFor([&] { return t.server.Requests("/stall") == 1; }));
       t.Browser().Stop();
     },
     {"BeforeNavigate2 /stall", "DownloadBegin", "DownloadComplete"},
     [](LoadSequence& t) { EXPECT_EQ(t.Browser().Document(), nullptr); }},
    {"Refresh",
     [](LoadSequence& t) {
       t.Go("/a");
       ASSERT_TRUE(t.WaitForLine("DocumentComplete top"));
       t.Browser().Refresh();
     },
     {"BeforeNavigate2 /a", "DownloadBegin", "DownloadComplete", "DocumentComplete top",
      "BeforeNavigate2 /a", "DownloadBegin", "DownloadComplete", "DocumentComplete top"}},
    {"LoadReplacedBeforeItEnded",
     [](LoadSequence& t) {
       t.Go("/stall");
       ASSERT_TRUE(t.WaitForLine("DownloadBegin"));
       t.Go("/a");
     },
     // The engine ends the first load before it asks about the second.
     {"BeforeNavigate2 /stall", "DownloadBegin", "DownloadComplete", "BeforeNavigate2 /a",
      "DownloadBegin", "DownloadComplete", "DocumentComplete top"}},
    {"CancelledTopLevelLoad",
     [](LoadSequence& t) {
       // The predicate gets the full address, hence ends_with. Returning true cancels the
       // navigation, and the recorder marks the line with "(cancelled)".
       t.recorder.cancel_navigation = [](const std::string& url) { return url.ends_with("/a"); };
       t.Go("/a");
       ASSERT_TRUE(t.WaitForLine("BeforeNavigate2 /a (cancelled)"));
       // What follows a cancelled load shows up before a later load's events.
       t.Go("/b");
       ASSERT_TRUE(t.WaitForLine("DocumentComplete top"));
     },
     {"BeforeNavigate2 /a (cancelled)", "BeforeNavigate2 /b", "DownloadBegin", "DownloadComplete",
      "DocumentComplete top"},
     [](LoadSequence& t) { EXPECT_EQ(t.server.Requests("/a"), 0); }},
    {"CancelledFrame",
     [](LoadSequence& t) {
       // Set before the load starts, because the frames are asked about while the page is loading.
       // The cancelled frame gives no completion of its own, yet the top document still completes.
       t.recorder.cancel_navigation = [](const std::string& url) { return url.ends_with("/f2"); };
       t.Go("/frameset");
     },
     {"BeforeNavigate2 /frameset", "DownloadBegin", "BeforeNavigate2 /f1",
      "BeforeNavigate2 /f2 (cancelled)", "DownloadComplete", "DocumentComplete frame",
      "DocumentComplete top"},
     [](LoadSequence& t) {
       EXPECT_EQ(t.server.Requests("/f1"), 1);
       EXPECT_EQ(t.server.Requests("/f2"), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Pages, LoadSequence, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                           // The name becomes part of the test's name, so GoogleTest needs it to
                           // be unique and made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

using EventDelivery = EngineTest;

// A handler that runs a nested main loop (as a modal box does) holds the next events back
// until it returns; they then come in order.
TEST_F(EventDelivery, HandlerWithANestedLoopHoldsTheNextEvents) {
  AddPages(server);
  // Its content does not matter; the request for it tells the test that the load handler of /late
  // has run.
  server.Page("/mark", "");
  server.Page("/late",
              "<title>L</title><body onload=\"new Image().src = '/mark'\">"
              "<iframe src='/f1'></iframe><iframe src='/f2'></iframe></body>");
  bool in_handler = false;
  std::vector<std::string> nested;
  // Notes each navigation or completion that is delivered while the DownloadComplete handler is
  // still on the stack. The list has to stay empty.
  const auto watch = [&](const std::string& name) {
    if (in_handler) nested.push_back(name);
  };
  Browser().DocumentComplete.connect([&](const browser::DispatchPtr&) { watch("complete"); });
  Browser().BeforeNavigate2.connect([&](const std::string& url, bool&) { watch(url); });
  Browser().DownloadComplete.connect([&] {
    in_handler = true;
    // The page's load handler runs after both frames have loaded.
    EXPECT_TRUE(test::WaitFor([&] { return server.Requests("/mark") == 1; }));
    // Gives events that are already queued a chance to arrive inside the nested loop, so that a
    // layer which failed to hold them back would be caught.
    test::DrainEvents();
    // Cleared before returning, since the held events are delivered after that and must not count
    // as nested.
    in_handler = false;
  });
  Browser().Navigate(server.Url("/late"));
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Has("DocumentComplete top"); }))
      << test::Lines(recorder.Events());
  EXPECT_TRUE(nested.empty()) << test::Lines(nested);
  EXPECT_EQ(
      recorder.Events(),
      (std::vector<std::string>{"BeforeNavigate2 /late", "DownloadBegin", "BeforeNavigate2 /f1",
                                "BeforeNavigate2 /f2", "DownloadComplete", "DocumentComplete frame",
                                "DocumentComplete frame", "DocumentComplete top"}))
      << test::Lines(recorder.Events());
}

// A frame can load while the page that holds it is still being parsed (here the parser waits
// for a script that the server holds back): its completion still comes, once, before the
// page's download completes.
TEST_F(EngineTest, FrameLoadedDuringTheParseCompletesBeforeTheDownload) {
  // The frame's load handler requests /mark, which shows that the frame has finished loading while
  // the outer page is still held up.
  server.Page("/f1", "<title>F1</title><body onload=\"new Image().src = '/mark'\">1</body>");
  server.Stall("/late.js");
  server.Page("/early",
              "<title>E</title><body><iframe src='/f1'></iframe>"
              "<script src='/late.js'></script></body>");
  Browser().Navigate(server.Url("/early"));
  ASSERT_TRUE(test::WaitFor([&] { return server.Requests("/mark") == 1; }))
      << test::Lines(recorder.Events());
  // Released only after the frame has loaded; released earlier, the parse could end first and the
  // order under test would not arise.
  server.Release("/late.js", "document.title = 'E2';", "text/javascript");
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Has("DocumentComplete top"); }))
      << test::Lines(recorder.Events());
  // The frame's completion comes before DownloadComplete here, whereas in the PageWithAnIframe
  // case it comes after.
  EXPECT_EQ(recorder.Events(),
            (std::vector<std::string>{"BeforeNavigate2 /early", "DownloadBegin",
                                      "BeforeNavigate2 /f1", "DocumentComplete frame",
                                      "DownloadComplete", "DocumentComplete top"}))
      << test::Lines(recorder.Events());
  // The title E2 shows that the held script did run before the document completed.
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "E2");
}

}  // namespace
}  // namespace enginetest

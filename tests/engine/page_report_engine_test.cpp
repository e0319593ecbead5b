// The page report of the real engine, over pages of the local server: the document's answer,
// the resources asked for, loaded and failed, the page's script and console errors, the
// document's timing and its frame tree, begun anew by each top-level load alone.
#include "EngineFixture.h"
#include "status/ReportText.h"
#include "support/Png.h"

#include <algorithm>
#include <string>

namespace {

using namespace std::chrono_literals;
using browser::LoadReport;

// Done: every resource asked for has ended.
bool Settled(const LoadReport& report) {
  // A report that has counted nothing yet also satisfies 0 + 0 == 0, so without the check on asked
  // a wait could end before the load has begun. For /errors the sum is 3 + 2 == 5.
  return report.asked > 0 && report.loaded + report.failed == report.asked;
}

// Puts the report into words for the failure messages of the expectations below, so that a wait
// that runs out shows how far the page got.
std::string Told(const LoadReport& report) {
  return report.url + "\n" + report_text::StateTip(report) + "\n" +
         report_text::TimeTip("", report.timing);
}

// The constructor serves every page before a test runs, so a test only names a path. LoadAndSettle
// then drives the browser and hands back a copy of the report, which later page activity does not
// alter.
class PageReportEngine : public enginetest::EngineTest {
 protected:
  PageReportEngine() {
    Browser().ReportChanged.connect([this] { ++changes; });
    const std::string png = test::TinyPng();
    server.Page("/a.png", png, "image/png");
    server.Page("/b.png", png, "image/png");
    server.Page("/errors",
                "<title>E</title>\n"
                "<img src='/a.png'><img src='/b.png'>\n"
                "<img src='/missing.png'><img src='" +
                    closed.Url("/x.png") +
                    "'>\n"
                    "<script>console.error('first');</script>\n"
                    "<script>\n"
                    "nope();\n"
                    "</script>\n"
                    "<script>console.error('second');</script>\n");
    server.Page("/plain", "<title>P</title>plain");
    server.Redirect("/moved", "/plain");
    // /f1 holds a frame of its own, so the tree has a second level and the order of the listing
    // can be told from a level-by-level one.
    server.Page("/frameset",
                "<title>FS</title><frameset cols='50%,50%'><frame src='/f1'><frame src='/f2'>"
                "</frameset>");
    server.Page("/f1", "<title>F1</title><iframe src='/f1a'></iframe>");
    server.Page("/f1a", "<title>F1a</title>inner");
    server.Page("/f2", "<title>F2</title>two");
  }

  // Loads the path and waits until its report has every resource ended and its timing read.
  LoadReport LoadAndSettle(const std::string& path) {
    LoadAndWait(path);
    EXPECT_FALSE(Browser().Report().timing_read) << "read only when asked";
    // The timing has to be asked for. It is waited for together with the resources, since either
    // may be the last to come.
    Browser().ReadReportTiming();
    EXPECT_TRUE(test::WaitFor([&] {
      // One copy serves both conditions, so they are judged on the same state of the report.
      const LoadReport report = Browser().Report();
      // DOM ready is read with the rest of the timing, and always given.
      return Settled(report) && report.timing.dom_ready.has_value();
    })) << path
        << "\n"
        << Told(Browser().Report());
    Flush(Browser());
    test::DrainEvents();
    // Fetched anew rather than kept from the wait, so that it includes what the flush and the
    // drained events brought in.
    return Browser().Report();
  }

  test::ClosedPort closed;
  int changes = 0;
};

std::vector<std::string> Messages(const std::vector<browser::ConsoleLine>& lines) {
  std::vector<std::string> messages;
  for (const auto& line : lines) messages.push_back(line.message);
  return messages;
}

TEST_F(PageReportEngine, CountsTheResourcesAndThePagesErrors) {
  const LoadReport report = LoadAndSettle("/errors");
  EXPECT_EQ(report.url, server.Url("/errors"));
  EXPECT_EQ(report.status, 200);
  EXPECT_EQ(report.reason, "OK");
  EXPECT_EQ(report.mime_type, "text/html");
  EXPECT_TRUE(report.error.empty()) << report.error;
  // The document counts as a resource too: it and the four images make five. The document, /a.png
  // and /b.png load; /missing.png and the image on the closed port fail.
  EXPECT_EQ(report.asked, 5);
  EXPECT_EQ(report.loaded, 3);
  EXPECT_EQ(report.failed, 2);
  ASSERT_EQ(report.failures.size(), 2u);
  std::vector<browser::FailedResource> failures = report.failures;
  std::ranges::sort(failures, {}, &browser::FailedResource::url);
  // Failures are looked up by address, because the order in which the two images fail is not
  // fixed.
  const auto missing =
      std::ranges::find(failures, server.Url("/missing.png"), &browser::FailedResource::url);
  ASSERT_NE(missing, failures.end());
  EXPECT_EQ(missing->reason, "404 Not Found");
  const auto refused =
      std::ranges::find(failures, closed.Url("/x.png"), &browser::FailedResource::url);
  ASSERT_NE(refused, failures.end());
  // No HTTP answer exists here to take a status from, so the test only asks that some reason is
  // given.
  EXPECT_FALSE(refused->reason.empty());

  // Settled says nothing about script errors, so they get their own wait and the report is fetched
  // again afterwards.
  EXPECT_TRUE(test::WaitFor([&] { return Browser().Report().script_errors >= 1; }));
  const LoadReport errors = Browser().Report();
  EXPECT_EQ(errors.script_errors, 1) << Told(errors);
  // Stops the test here if the list is not exactly one long, since the lines below index into it.
  ASSERT_EQ(errors.first_script_errors.size(), 1u);
  EXPECT_NE(errors.first_script_errors[0].message.find("nope"), std::string::npos)
      << errors.first_script_errors[0].message;
  EXPECT_EQ(errors.first_script_errors[0].line, 6);
  EXPECT_EQ(errors.first_script_errors[0].source, server.Url("/errors"));
  // The page's own console.error calls, among what the engine logs itself of the failed
  // resources.
  std::vector<std::string> own;
  for (const auto& message : Messages(errors.first_console_errors)) {
    if (message == "first" || message == "second") own.push_back(message);
  }
  EXPECT_EQ(own, (std::vector<std::string>{"first", "second"}))
      << testing::PrintToString(Messages(errors.first_console_errors));
  // The page's two calls and two lines from the engine. The uncaught nope() is counted under
  // script_errors, not here.
  EXPECT_EQ(errors.console_errors, 4) << Told(errors);
  EXPECT_GT(changes, 0);
}

// The page's errors are read from the engine's console, not from the page: console.error is
// as much the engine's own as console.log is.
TEST_F(PageReportEngine, ThePageSeesTheConsoleAsTheEnginesOwn) {
  LoadAndSettle("/plain");
  // Each function's own name is replaced by NAME, so error and log should give identical strings.
  // A function put in by page script would tend to differ in its source text, length, prototype or
  // property flags. A mismatch throws, which Exec returns as an error; nullopt means the script
  // ran to its end.
  const char* kLooks = R"(
    (() => {
      const looks = (name) => {
        const f = console[name];
        const d = Object.getOwnPropertyDescriptor(console, name);
        return [String(f).replace(name, 'NAME'), f.name.replace(name, 'NAME'), f.length,
                typeof f.prototype, Object.getPrototypeOf(f) === Function.prototype,
                d.writable, d.enumerable, d.configurable, Object.keys(f).length].join('|');
      };
      if (looks('error') !== looks('log')) throw new Error(looks('error') + ' / ' + looks('log'));
    })()
  )";
  EXPECT_EQ(Exec(Browser(), kLooks), std::nullopt);
}

TEST_F(PageReportEngine, ARedirectShowsInTheTiming) {
  const LoadReport report = LoadAndSettle("/moved");
  EXPECT_EQ(report.url, server.Url("/plain"));
  EXPECT_EQ(report.status, 200);
  EXPECT_EQ(report.timing.redirects, 1);
  EXPECT_TRUE(report.timing.first_byte);
  EXPECT_TRUE(report.timing.dom_ready);
  EXPECT_EQ(report.asked, 1) << "the redirect and the page it leads to are one resource";
}

TEST_F(PageReportEngine, AFramesetsTreeListsItsFramesInOrder) {
  const LoadReport report = LoadAndSettle("/frameset");
  // The number is the depth below the top document, and a frame's children come before its next
  // sibling: /f1 at 1, its /f1a at 2, then /f2 back at 1.
  EXPECT_EQ(report.frames,
            (std::vector<browser::FrameLine>{
                {1, server.Url("/f1")}, {2, server.Url("/f1a")}, {1, server.Url("/f2")}}));
  EXPECT_EQ(report.frame_count, 3);
  // The three frames and the frameset document itself, which frame_count leaves out.
  EXPECT_EQ(report.asked, 4);
}

TEST_F(PageReportEngine, TheNextNavigationClearsItAndAFramesDoesNot) {
  // Loaded only to leave failures and script errors behind, which the next top-level load must
  // clear.
  LoadAndSettle("/errors");
  // A frame of the page goes elsewhere: the report stays the page's.
  LoadAndSettle("/frameset");
  const LoadReport before = Browser().Report();
  ASSERT_EQ(before.url, server.Url("/frameset"));
  EXPECT_EQ(before.failed, 0) << "the former page's failures are gone";
  EXPECT_EQ(before.script_errors, 0);
  // The frameset has already requested /f2 once, so only a rise above this count shows that the
  // frame has moved.
  const int f2_before = server.Requests("/f2");
  Exec(Browser(), "frames[0].location = '/f2'");
  ASSERT_TRUE(test::WaitFor([&] { return server.Requests("/f2") > f2_before; }));
  EXPECT_TRUE(test::WaitFor([&] {
    const LoadReport report = Browser().Report();
    // The earlier report is already settled, so Settled alone would pass at once. The rise in
    // asked shows that the frame's request has been counted.
    return report.asked > before.asked && Settled(report);
  }));
  const LoadReport after = Browser().Report();
  EXPECT_EQ(after.url, before.url);
  EXPECT_EQ(after.status, 200);
  // The frame's load adds to the page's count instead of starting it again: 4 becomes 5.
  EXPECT_EQ(after.asked, before.asked + 1);
  EXPECT_EQ(after.timing, before.timing);
}

}  // namespace

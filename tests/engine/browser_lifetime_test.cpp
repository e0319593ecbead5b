// A WebKit browser that goes away while the engine still works for it, and a web process
// that dies under it.
#include "EngineFixture.h"
#include "support/Processes.h"

#include <signal.h>

namespace enginetest {
namespace {

using Lifetime = EngineTest;

TEST_F(Lifetime, BrowserDestroyedByItsOwnHandler) {
  server.Page("/f", "<title>F</title>f");
  server.Page("/frames", "<frameset cols='*,*'><frame src='/f'><frame src='/f'></frameset>");
  HostedBrowser doomed(factory.Create(&Browser()));
  int completions = 0;
  doomed.browser->DocumentComplete.connect([&](const browser::DispatchPtr&) {
    ++completions;
    doomed.browser.reset();
  });
  doomed.browser->Navigate(server.Url("/frames"));
  ASSERT_TRUE(test::WaitFor([&] { return !doomed.browser; }));
  // The other frame's report and the end of the load find no browser, and nothing breaks.
  LoadAndWait("/frames");
  EXPECT_EQ(completions, 1);
}

TEST_F(Lifetime, ScriptStillRunningWhenTheBrowserGoesReportsAnError) {
  server.Page("/a", "<title>A</title>a");
  LoadAndWait("/a");
  auto window = Browser().Document()->AsHtmlDocument()->ParentWindow();
  const auto run = test::ScriptWait::Exec(
      *window, "var until = Date.now() + 200; while (Date.now() < until) {}");
  hosted.browser.reset();
  ASSERT_TRUE(run.Wait());
  EXPECT_TRUE(run.Error());
  // The window object outlives its browser and fails plainly.
  EXPECT_THROW(window->ExecScript("0", "javascript", [](const auto&) {}), browser::Error);
}

TEST_F(Lifetime, WebProcessCrashEndsTheDownloadAndTheBrowserLoadsAgain) {
  server.Page("/a", "<title>A</title>a");
  server.Stall("/stall");
  LoadAndWait("/a");
  Browser().Navigate(server.Url("/stall"));
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DownloadBegin") == 2; }));
  const auto processes = test::ChildrenRunning("WebKitWebProcess");
  ASSERT_EQ(processes.size(), 1u);
  kill(processes.front(), SIGKILL);
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DownloadComplete") == 2; }))
      << test::Lines(recorder.Events());
  LoadAndWait("/a");
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "A");
}

}  // namespace
}  // namespace enginetest

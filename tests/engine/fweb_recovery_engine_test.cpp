// The main window when the engine's web process dies under it: the page is reloaded once,
// then replaced by our own error page; the hidden browser, which shares the process, gives
// up the address probe.
#include "engine/WindowFixture.h"
#include "support/Processes.h"

#include <csignal>
#include <string>

namespace {

using enginetest::Html;
using namespace std::chrono_literals;

void CrashTheWebProcess() {
  const auto processes = test::ChildrenRunning("WebKitWebProcess");
  ASSERT_FALSE(processes.empty()) << "no web process of ours";
  for (const pid_t pid : processes) ASSERT_EQ(kill(pid, SIGKILL), 0);
}

class FWebRecoveryEngine : public enginetest::WindowTest {};

TEST_F(FWebRecoveryEngine, ACrashedPageIsReloadedOnceThenReplacedByOurErrorPage) {
  Open();
  server.Page("/crashy", Html("会崩溃的页", "<p>crashy</p>"));
  ASSERT_TRUE(GoAndWait("/crashy"));
  const std::string url = server.Url("/crashy");

  Window().StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  CrashTheWebProcess();
  ASSERT_TRUE(test::WaitFor([&] {
    return Panel(TF_Web::LinkPanel) == "页面进程已崩溃，正在重新打开此网页";
  })) << "the crash was not shown";
  EXPECT_TRUE(Completed());
  EXPECT_EQ(DocBody(), "<p>crashy</p>");
  EXPECT_FALSE(Window().BtnStop.get_sensitive());

  CrashTheWebProcess();
  ASSERT_TRUE(test::WaitFor([&] { return DocBody().find("页面进程已崩溃") != std::string::npos; }))
      << "no error page of our own";
  EXPECT_NE(DocBody().find(url), std::string::npos);
  EXPECT_TRUE(Completed());
  EXPECT_EQ(Window().get_title(), "无法显示网页");
  EXPECT_EQ(Window().CbbUrl.get_entry_text(), url);
  EXPECT_EQ(Panel(TF_Web::LinkPanel), "页面进程已崩溃，未再重新打开此网页");
  EXPECT_FALSE(Window().BtnStop.get_sensitive());
  EXPECT_TRUE(test::MessageBoxes().empty());
  ExpectStillWorking();
}

TEST_F(FWebRecoveryEngine, ACrashDuringTheProbeEndsItAndTurnsTheRelayOn) {
  server.Stall("/ip2city.asp");
  Open(/*wait_for_probe=*/false, /*stage_timeout=*/10min);
  ASSERT_TRUE(test::WaitFor([&] { return TF_WebTestAccess::IpStage(Window()) == 2; }, 20s));
  ASSERT_TRUE(test::WaitFor([&] { return server.Requests("/ip2city.asp") == 1; }));
  CrashTheWebProcess();
  ASSERT_TRUE(test::WaitFor([&] { return TF_WebTestAccess::IpStage(Window()) == 0; }));
  EXPECT_EQ(Panel(TF_Web::IpPanel), "127.0.0.1");
  test::ClearMessageBoxes();
  ExpectStillWorking();
  // The relay works: the page's new window opens in the main window.
  server.Page("/opener", Html("打开者", "<script>window.open('/popped');</script>"));
  server.Page("/popped", Html("弹出的页", "<p>popped</p>"));
  Go(server.Url("/opener"));
  EXPECT_TRUE(test::WaitFor([&] { return DocUrl() == server.Url("/popped"); }));
  EXPECT_TRUE(test::MessageBoxes().empty());
}

}  // namespace

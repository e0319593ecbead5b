// The main window after engine faults, over scripted browsers: a page whose process went down
// is reloaded once and then replaced by our own error page; the hidden browser's crash ends
// the address probe; an unresponsive page may have its script stopped.
#include "support/FWebAccess.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "window/FWeb.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using PageEnd = browser::Browser::PageEnd;

class FWebRecovery : public testing::Test {
 protected:
  void SetUp() override {
    Settings settings;
    settings.primary_service = "http://p.test";
    settings.fallback_service = "http://f.test";
    window_ = std::make_unique<TF_Web>(settings, factory_);
    test::ClearMessageBoxes();
  }

  test::ScriptedBrowser& Visible() const { return factory_.Visible(); }
  std::string Panel(std::size_t index) const { return window_->StatusBar1.Panel(index).get_text(); }
  // A page loading in the visible browser: its download is open, Stop is enabled.
  void Loading(const std::string& url) {
    Visible().RaiseBeforeNavigate2(url);
    Visible().SetHtmlDocument({.url = url, .title = "页"});
    Visible().RaiseDownloadBegin();
    Visible().calls.clear();
    ASSERT_TRUE(window_->BtnStop.get_sensitive());
  }

  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebRecovery, ACrashReloadsOnceThenShowsAnErrorPageOfOurOwn) {
  const std::string url = "http://a.test/?q=<b>&x";
  Loading(url);
  // The control completes the open download before it reports the crash.
  Visible().RaiseDownloadComplete();
  Visible().RaiseProcessTerminated(PageEnd::Crashed);
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：页面进程已崩溃");
  EXPECT_EQ(Panel(TF_Web::LinkPanel), "页面进程已崩溃，正在重新打开此网页");
  EXPECT_FALSE(window_->BtnStop.get_sensitive());
  EXPECT_EQ(Visible().calls, (Calls{"Refresh"}));

  Loading(url);
  Visible().RaiseDownloadComplete();
  Visible().RaiseProcessTerminated(PageEnd::Crashed);
  EXPECT_EQ(Visible().calls, (Calls{"LoadHtml:" + url}));
  EXPECT_EQ(Panel(TF_Web::LinkPanel), "页面进程已崩溃，未再重新打开此网页");
  EXPECT_FALSE(window_->BtnStop.get_sensitive());
  const std::string& page = Visible().loaded_html;
  EXPECT_NE(page.find("页面进程已崩溃"), std::string::npos);
  EXPECT_NE(page.find("http://a.test/?q=&lt;b&gt;&amp;x"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebRecovery, AStoppedScriptIsNotReloadedAndAFailingReloadIsReported) {
  Loading("http://busy.test/");
  Visible().RaiseProcessTerminated(PageEnd::Terminated);
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：页面脚本已被停止");
  EXPECT_EQ(Visible().calls, (Calls{"LoadHtml:http://busy.test/"}));

  // A page of another kind: its address comes from the address box; a reload that the control
  // refuses reaches the error handler and the window goes on.
  Visible().SetOtherDocument();
  window_->CbbUrl.get_entry()->set_text("http://svg.test/");
  Visible().calls.clear();
  Visible().FailOn(test::Op::Refresh, "无法刷新");
  Visible().RaiseProcessTerminated(PageEnd::OutOfMemory);
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：页面进程内存不足，已被结束");
  EXPECT_EQ(Visible().calls, (Calls{"Refresh"}));
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法刷新");
  Visible().HealAll();
  Visible().RaiseProcessTerminated(PageEnd::Crashed);
  EXPECT_EQ(Visible().calls, (Calls{"Refresh", "LoadHtml:http://svg.test/"}));
}

// A page that hangs (in a dialog, say) cannot begin the navigation that the user asks for;
// when it is stopped or goes down, that address is opened, once, instead of being lost.
TEST_F(FWebRecovery, AnAddressHeldUpByAHungPageIsOpenedOnceThePageHasGone) {
  for (const PageEnd reason : {PageEnd::Terminated, PageEnd::Crashed}) {
    Loading("http://hung.test/");
    window_->CbbUrl.get_entry()->set_text("http://next.test/");
    window_->BtnGo.clicked();
    Visible().calls.clear();
    Visible().RaiseProcessTerminated(reason);
    EXPECT_EQ(Visible().calls, (Calls{"Navigate:http://next.test/"}));
    EXPECT_EQ(Panel(TF_Web::StatePanel),
              reason == PageEnd::Terminated ? "状态：页面脚本已被停止" : "状态：页面进程已崩溃");
    EXPECT_NE(Panel(TF_Web::LinkPanel).find("正在打开所要的网页"), std::string::npos);
    EXPECT_EQ(window_->CbbUrl.get_entry_text(), "http://next.test/");

    // Gone again before that navigation began: no second attempt, the usual rules hold.
    Visible().calls.clear();
    Visible().RaiseProcessTerminated(PageEnd::Terminated);
    EXPECT_EQ(Visible().calls, (Calls{"LoadHtml:http://hung.test/"}));
  }
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebRecovery, TheHiddenBrowsersCrashEndsTheProbeAndLeavesTheRestAlone) {
  ASSERT_EQ(TF_WebTestAccess::IpStage(*window_), 1);
  factory_.Hidden().RaiseDocumentComplete();
  ASSERT_EQ(TF_WebTestAccess::IpStage(*window_), 2);
  factory_.Hidden().calls.clear();
  factory_.Hidden().RaiseProcessTerminated(PageEnd::Crashed);
  EXPECT_EQ(TF_WebTestAccess::IpStage(*window_), 0);
  EXPECT_EQ(Panel(TF_Web::IpPanel), "127.0.0.1");
  EXPECT_TRUE(factory_.Hidden().calls.empty());
  // The relay is on: a pop-up's address goes to the visible browser.
  bool cancel = false;
  cancel = factory_.Hidden().RaiseBeforeNavigate2("http://pop.test/");
  EXPECT_TRUE(cancel);
  EXPECT_EQ(Visible().calls.back(), "Navigate:http://pop.test/");
  // A later crash of the idle relay changes nothing.
  factory_.Hidden().RaiseProcessTerminated(PageEnd::Crashed);
  EXPECT_EQ(TF_WebTestAccess::IpStage(*window_), 0);
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebRecovery, AnUnresponsivePageIsStoppedOnlyWhenTheUserSaysSo) {
  Visible().calls.clear();
  Visible().RaiseUnresponsive();
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  const ui::MessageBoxCall question = test::MessageBoxes()[0];
  EXPECT_TRUE(question.question);
  EXPECT_EQ(question.owner, window_.get());
  EXPECT_EQ(question.caption, "网页没有响应");
  EXPECT_NE(question.text.find("是否停止此脚本？"), std::string::npos);
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：网页没有响应");
  EXPECT_TRUE(Visible().calls.empty());

  test::AnswerQuestions(true);
  Visible().RaiseUnresponsive();
  EXPECT_EQ(Visible().calls, (Calls{"TerminatePage"}));
}

// A driven window asks nobody and ends nothing: the engine ends a driver's session with its
// page's process, and the driver's own time-outs answer what it asks of a page that hangs.
TEST_F(FWebRecovery, ADrivenWindowSaysThatThePageStoppedAnsweringAndAsksNothing) {
  command_line::StartOptions driven;
  driven.automation = true;
  window_->ApplyStartOptions(driven);
  Visible().SetHtmlDocument({.url = "http://busy.test/", .title = "忙"});
  Visible().calls.clear();
  test::AnswerQuestions(true);  // a question asked after all would end the page
  const test::DrivenRun standard_error;
  Visible().RaiseUnresponsive();
  EXPECT_TRUE(test::MessageBoxes().empty());
  EXPECT_TRUE(Visible().calls.empty());
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：网页没有响应");
  EXPECT_EQ(standard_error.Lines(),
            (std::vector<std::string>{std::string(g_get_prgname()) +
                                      "：网页没有响应：http://busy.test/"}));
}

}  // namespace

// How the visible browser's loads show in the caption, the address box, the Stop button and
// the status panels, with a scripted browser raising the events.
#include "support/FWebAccess.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/HistoryComboBox.h"
#include "window/FWeb.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test::Op;

// What the window shows, as one comparable value.
struct Shown {
  std::string caption;
  std::string url;
  bool stop = false;
  std::string frames;
  std::string state;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << "{" << shown.caption << " | " << shown.url << " | stop " << shown.stop << " | "
             << shown.frames << " | " << shown.state << "}";
}

// The elapsed-time text as milliseconds; -1 when it is not of the form "<s>.<zzz>秒".
long long ShownMilliseconds(const std::string& text) {
  long long seconds = 0;
  unsigned milliseconds = 0;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%lld.%3u%n", &seconds, &milliseconds, &consumed) != 2) return -1;
  if (text.substr(static_cast<std::size_t>(consumed)) != "秒") return -1;
  if (text.substr(static_cast<std::size_t>(consumed) - 4, 1) != ".") return -1;
  return seconds * 1000 + milliseconds;
}

class FWebProgress : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    test::ClearMessageBoxes();
  }
  void TearDown() override { test::DrainEvents(); }

  test::ScriptedBrowser& ie() { return factory_.Visible(); }
  std::string Panel(std::size_t index) { return window_->StatusBar1.Panel(index).get_text(); }
  Shown Now() {
    return {window_->get_title(), window_->CbbUrl.get_entry()->get_text(),
            window_->BtnStop.get_sensitive(), Panel(TF_Web::FramesPanel),
            Panel(TF_Web::StatePanel)};
  }
  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebProgress, LoadsShowEachStepInThePanels) {
  std::vector<std::pair<std::string, Shown>> seen;
  auto record = [this, &seen](const char* event) { seen.emplace_back(event, Now()); };
  ie().BeforeNavigate2.connect([&](const std::string&, bool&) { record("before"); });
  ie().DownloadBegin.connect([&] { record("begin"); });
  ie().DownloadComplete.connect([&] { record("download"); });
  ie().DocumentComplete.connect([&](const browser::DispatchPtr&) { record("document"); });
  window_->CbbUrl.append("http://typed.test/");

  ASSERT_TRUE(ie().PlayLoad(
      {.url = "http://a.test/框架.html", .title = "框架页 <b>&amp;</b>", .frame_count = 2}));
  ASSERT_TRUE(ie().PlayLoad({.url = "http://a.test/plain", .title = "", .frame_count = 0}));

  const std::string c1 = "框架页 <b>&amp;</b>", u1 = "http://a.test/框架.html";
  const std::string u2 = "http://a.test/plain";
  const std::string initial = "Pelorin - 浏览窗口";
  const std::vector<std::pair<std::string, Shown>> expected{
      {"before", {initial, "", true, "框架数：?", "状态：初始化.."}},
      {"begin", {initial, "", true, "框架数：?", "状态：正在下载.."}},
      {"download", {c1, u1, false, "框架数：2", "状态：正在打开.."}},
      {"document", {c1, u1, false, "框架数：2", "状态：部份完成.."}},
      {"document", {c1, u1, false, "框架数：2", "状态：部份完成.."}},
      {"document", {c1, u1, false, "框架数：2", "状态：已完成！"}},
      {"before", {c1, u1, false, "框架数：?", "状态：初始化.."}},
      {"begin", {c1, u1, true, "框架数：?", "状态：正在下载.."}},
      {"download", {"", u2, false, "框架数：0", "状态：正在打开.."}},
      {"document", {"", u2, false, "框架数：0", "状态：已完成！"}},
  };
  EXPECT_EQ(seen, expected);
  // The address box took the documents' addresses; its history is the user's.
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), std::vector<std::string>{"http://typed.test/"});
  // Every download ran the guard script in its page.
  const test::ScriptRun guard{"window.close=null", "javascript"};
  EXPECT_EQ(ie().scripts, (std::vector<test::ScriptRun>{guard, guard}));
  EXPECT_TRUE(test::MessageBoxes().empty());
}

// A blank page has no script that could close the window: its guard waits for the first
// script that the window runs in it, from the console or a script address, and runs once.
TEST_F(FWebProgress, BlankPageGuardWaitsForTheFirstScript) {
  const test::ScriptRun guard{"window.close=null", "javascript"};
  for (const bool console : {true, false}) {
    ie().PlayLoad({.url = "about:blank", .title = "", .frame_count = 0});
    ie().scripts.clear();
    test::DrainEvents();
    EXPECT_TRUE(ie().scripts.empty());
    for (const char* code : {"a=1", "a=2"}) {
      if (console) {
        window_->CbbJs.get_entry()->set_text(code);
        window_->BtnExec.clicked();
      } else {
        window_->CbbUrl.get_entry()->set_text(std::string("javascript:") + code);
        window_->BtnGo.clicked();
      }
    }
    std::vector<test::ScriptRun> expected{guard};
    if (console) expected.insert(expected.end(), {{"a=1", "javascript"}, {"a=2", "javascript"}});
    EXPECT_EQ(ie().scripts, expected) << (console ? "console" : "script address");
  }
  // Any other page gets it at its download, as before.
  ie().scripts.clear();
  ie().PlayLoad({.url = "http://a.test/", .title = "A", .frame_count = 0});
  EXPECT_EQ(ie().scripts, std::vector<test::ScriptRun>{guard});
}

// The time counts from the latest command, whole minutes included, at download complete and
// at each document complete; Stop does not restart it.
TEST_F(FWebProgress, TimePanelShowsTheTimeSinceTheLatestCommand) {
  const auto commanded = TF_Web::Clock::now() - 75250ms;
  TF_WebTestAccess::SetStartTime(*window_, commanded);
  window_->BtnStop.clicked();
  std::vector<std::string> times;
  ie().DownloadComplete.connect([&] { times.push_back(Panel(TF_Web::TimePanel)); });
  ie().DocumentComplete.connect(
      [&](const browser::DispatchPtr&) { times.push_back(Panel(TF_Web::TimePanel)); });

  ie().PlayLoad({.url = "http://a.test/", .title = "", .frame_count = 1});
  const long long upper =
      std::chrono::ceil<std::chrono::milliseconds>(TF_Web::Clock::now() - commanded).count();
  ASSERT_EQ(times.size(), 3u);
  long long previous = 75250;
  for (const auto& text : times) {
    const long long shown = ShownMilliseconds(text);
    EXPECT_GE(shown, previous) << text;
    EXPECT_LE(shown, upper) << text;
    previous = shown;
  }
}

TEST_F(FWebProgress, DownloadCompleteWithoutADocumentEmptiesCaptionAndAddress) {
  window_->CbbUrl.get_entry()->set_text("http://typed.test/");
  ie().SetNoDocument();
  ie().RaiseDownloadBegin();
  ie().RaiseDownloadComplete();
  EXPECT_EQ(Now(), (Shown{"", "", false, "框架数：0", "状态：正在打开.."}));
  EXPECT_GE(ShownMilliseconds(Panel(TF_Web::TimePanel)), 0);
  EXPECT_TRUE(test::MessageBoxes().empty());
}

// Neither a failing nor a pending guard script holds the handler up or shows anything.
TEST_F(FWebProgress, GuardScriptOutcomeIsIgnored) {
  for (auto outcome : {test::ScriptOutcome::Fail("TypeError"), test::ScriptOutcome::Hold()}) {
    ie().script_outcome = outcome;
    ie().PlayLoad({.url = "http://a.test/", .title = "T", .frame_count = 0});
    EXPECT_EQ(Now(), (Shown{"T", "http://a.test/", false, "框架数：0", "状态：已完成！"}));
  }
  ie().FailOn(Op::ExecScript, "无法运行脚本");
  ie().PlayLoad({.url = "http://b.test/", .title = "U", .frame_count = 0});
  EXPECT_EQ(Now(), (Shown{"U", "http://b.test/", false, "框架数：0", "状态：已完成！"}));
  ie().CompleteHeldScript("view gone");
  test::DrainEvents();
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebProgress, ErrorAtTheTitleLeavesEverythingAsItWas) {
  ie().PlayLoad({.url = "http://a.test/", .title = "旧标题", .frame_count = 1});
  ie().scripts.clear();
  ie().RaiseDownloadBegin();
  const Shown before = Now();
  const std::string time_before = Panel(TF_Web::TimePanel);
  ie().SetOtherDocument();  // not an HTML document: its title cannot be read
  ie().RaiseDownloadComplete();
  EXPECT_EQ(Now(), before);
  EXPECT_TRUE(before.stop);
  EXPECT_EQ(Panel(TF_Web::TimePanel), time_before);
  EXPECT_TRUE(ie().scripts.empty());
  EXPECT_EQ(test::MessageBoxes().size(), 1u);
}

TEST_F(FWebProgress, ErrorAtTheFrameCountComesAfterTheScriptAndStop) {
  ie().RaiseDownloadBegin();
  TF_WebTestAccess::SetStartTime(*window_, TF_Web::Clock::now() - 1h);
  ie().SetHtmlDocument({.url = "http://a.test/新", .title = "新标题", .frame_count = 0});
  ie().FailOn(Op::Frames, "对象不支持此属性或方法：Frames");
  ie().RaiseDownloadComplete();
  EXPECT_EQ(Now(), (Shown{"新标题", "http://a.test/新", false, "框架数：?", "状态：正在下载.."}));
  EXPECT_EQ(Panel(TF_Web::TimePanel), "?秒");
  EXPECT_EQ(ie().scripts, (std::vector<test::ScriptRun>{{"window.close=null", "javascript"}}));
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "对象不支持此属性或方法：Frames");

  // At document complete the same error leaves all three panels; later events work again.
  ie().RaiseDocumentComplete();
  EXPECT_EQ(Panel(TF_Web::FramesPanel), "框架数：?");
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：正在下载..");
  EXPECT_EQ(Panel(TF_Web::TimePanel), "?秒");
  EXPECT_EQ(test::MessageBoxes().size(), 2u);
  ie().Heal(Op::Frames);
  ie().RaiseDocumentComplete();
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：已完成！");
  EXPECT_EQ(test::MessageBoxes().size(), 2u);
}

TEST_F(FWebProgress, StatusTextGoesToTheLinkPanelAsPlainText) {
  for (const std::string text : {"http://a.test/<b>粗</b>?a=1&b=2", ""}) {
    ie().RaiseStatusTextChange(text);
    EXPECT_EQ(Panel(TF_Web::LinkPanel), text);
    EXPECT_EQ(window_->StatusBar1.Panel(TF_Web::LinkPanel).DrawnText(), text);
    EXPECT_EQ(window_->StatusBar1.Panel(TF_Web::LinkPanel).get_accessible()->get_name(), text);
  }
}

// The hidden browser's loads are not the visible one's.
TEST_F(FWebProgress, HiddenBrowserEventsLeaveThePanels) {
  const Shown before = Now();
  auto& hidden = factory_.Hidden();
  hidden.SetHtmlDocument({.url = "http://hidden.test/", .title = "隐藏", .frame_count = 0});
  hidden.RaiseDownloadBegin();
  hidden.RaiseDownloadComplete();
  hidden.RaiseStatusTextChange("http://hidden.test/link");
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(Panel(TF_Web::LinkPanel), "about:blank");
}

}  // namespace

// The public-address probe over a scripted hidden browser: its stages, what each service page
// puts into IpPanel, pop-ups that arrive while it runs, and the time-out of a stage on a clock
// that the test moves on.
#include "support/FWebAccess.h"
#include "support/ManualProbeClock.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "window/FWeb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;
using Waits = std::vector<std::chrono::milliseconds>;

// The program's own wait for a service page.
constexpr std::chrono::milliseconds kTimeout = Settings::kProbeStageTimeout;

constexpr const char* kPrimary = "Navigate:http://p.test/ip2city.asp";
constexpr const char* kFallback = "Navigate:http://f.test/resources/tools/getpublicip.shtml";

// What the hidden browser completes: a page with this body markup, or no document at all.
test::HtmlPage Page(const std::string& url, const std::string& body) {
  test::HtmlPage page;
  page.url = url;
  page.body_html = body;
  return page;
}

struct Completed {
  std::optional<std::string> body;
  bool frame = false;
};

class FWebProbe : public testing::Test {
 protected:
  void SetUp() override { Reset(); }

  void Reset() {
    window_.reset();
    factory_ = std::make_unique<test::ScriptedBrowserFactory>();
    clock_ = std::make_shared<test::ManualProbeClock>();
    Settings settings;
    settings.primary_service = "http://p.test";
    settings.fallback_service = "http://f.test";
    settings.probe_clock = clock_;
    window_ = std::make_unique<TF_Web>(settings, *factory_);
    test::ClearMessageBoxes();
  }

  test::ScriptedBrowser& Hidden() const { return factory_->Hidden(); }
  std::int32_t Stage() const { return TF_WebTestAccess::IpStage(*window_); }
  std::string IpText() const { return window_->StatusBar1.Panel(TF_Web::IpPanel).get_text(); }

  void Complete(const Completed& page) {
    if (page.body) {
      Hidden().SetHtmlDocument(Page("http://x.test/", *page.body));
    } else {
      Hidden().SetNoDocument();
    }
    if (page.frame) {
      Hidden().RaiseDocumentComplete(Hidden().MakeFrame());
    } else {
      Hidden().RaiseDocumentComplete();
    }
  }

  std::shared_ptr<test::ManualProbeClock> clock_;
  std::unique_ptr<test::ScriptedBrowserFactory> factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebProbe, StagesFollowTheServicePages) {
  const Completed blank{""};
  struct Case {
    const char* name;
    std::vector<Completed> pages;
    std::int32_t stage;
    std::string ip;
    Calls hidden;
  } const cases[] = {
      {"nothing completed yet", {}, 1, "127.0.0.1", {"Navigate:about:blank"}},
      {"blank page", {blank}, 2, "127.0.0.1", {"Navigate:about:blank", kPrimary}},
      {"a frame of the blank page counts too",
       {{"", true}},
       2,
       "127.0.0.1",
       {"Navigate:about:blank", kPrimary}},
      {"primary answers",
       {blank, {"<p>您的IP地址是：[203.0.113.7] 来自：某地</p>"}},
       0,
       "203.0.113.7",
       {"Navigate:about:blank", kPrimary}},
      {"primary with an open bracket only", {blank, {"您的IP地址[203.0.113.7"}}, 0, "", {}},
      {"primary with a close bracket only",
       {blank, {"您的IP地址 1.2.3.4]"}},
       0,
       "您的IP地址 1.2.3.4",
       {}},
      {"primary without the marker",
       {blank, {"[203.0.113.7]"}},
       3,
       "127.0.0.1",
       {"Navigate:about:blank", kPrimary, kFallback}},
      {"no document at the primary", {blank, {std::nullopt}}, 3, "127.0.0.1", {}},
      {"fallback answers",
       {blank, {"error"}, {"198.51.100.2"}},
       0,
       "198.51.100.2",
       {"Navigate:about:blank", kPrimary, kFallback}},
      {"fallback answers in a tag", {blank, {""}, {"<b>1.2.3.4</b>"}}, 0, "<b>1.2.3.4</b>", {}},
      {"fallback without an address", {blank, {""}, {"<p>出错了.</p>"}}, 0, "127.0.0.1", {}},
      {"no document at the fallback", {blank, {""}, {std::nullopt}}, 0, "127.0.0.1", {}},
      {"late event after the end rereads the markup",
       {blank, {"您的IP地址[1.1.1.1]"}, {"2.2.2.2"}},
       0,
       "2.2.2.2",
       {}},
      {"late event without an address keeps the panel",
       {blank, {"您的IP地址[1.1.1.1]"}, {"您的IP地址[2.2.2.2]"}},
       0,
       "1.1.1.1",
       {"Navigate:about:blank", kPrimary}},
  };
  for (const auto& c : cases) {
    Reset();
    for (const auto& page : c.pages) Complete(page);
    EXPECT_EQ(Stage(), c.stage) << c.name;
    EXPECT_EQ(IpText(), c.ip) << c.name;
    if (!c.hidden.empty()) {
      EXPECT_EQ(Hidden().calls, c.hidden) << c.name;
    }
    EXPECT_TRUE(test::MessageBoxes().empty()) << c.name;
    EXPECT_EQ(window_->StatusBar1.Panel(TF_Web::IpPanel).DrawnText(),
              window_->StatusBar1.Panel(TF_Web::IpPanel).get_text());
  }
}

TEST_F(FWebProbe, UnreadablePrimaryPageKeepsTheStageForTheNextEvent) {
  Complete({""});
  Hidden().FailOn(test::Op::InnerHtml, "读不出");
  Complete({"您的IP地址[1.2.3.4]"});
  EXPECT_EQ(Stage(), 2);
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_NE(test::MessageBoxes().front().text.find("读不出"), std::string::npos);
  Hidden().HealAll();
  Complete({"您的IP地址[1.2.3.4]"});
  EXPECT_EQ(Stage(), 0);
  EXPECT_EQ(IpText(), "1.2.3.4");
}

TEST_F(FWebProbe, PopUpDuringTheProbeIsTakenAsTheStagePage) {
  struct Case {
    std::int32_t stage;
    const char* popup_body;
    std::int32_t stage_after;
    std::string ip;
  } const cases[] = {
      {1, "<p>广告</p>", 2, "127.0.0.1"},
      {2, "<p>广告</p>", 3, "127.0.0.1"},
      {2, "您的IP地址[6.6.6.6]", 0, "6.6.6.6"},
      {3, "7.7.7.7", 0, "7.7.7.7"},
  };
  for (const auto& c : cases) {
    Reset();
    if (c.stage >= 2) Complete({""});
    if (c.stage >= 3) Complete({""});
    ASSERT_EQ(Stage(), c.stage);
    factory_->Visible().calls.clear();
    const auto answer = factory_->Visible().RaiseNewWindow2();
    ASSERT_EQ(answer.ppDisp, Hidden().Application());
    // The hidden browser loads the pop-up itself.
    EXPECT_TRUE(Hidden().PlayLoad(Page("http://pop.test/", c.popup_body))) << c.stage;
    EXPECT_EQ(Stage(), c.stage_after) << c.stage;
    EXPECT_EQ(IpText(), c.ip) << c.stage;
    EXPECT_TRUE(factory_->Visible().calls.empty()) << c.stage;
  }
}

TEST_F(FWebProbe, StageThatGetsNoPageTimesOutAndTheRelayComesOn) {
  // No blank page: the first stage gives up at its time and asks the primary service.
  EXPECT_EQ(clock_->Pending(), Waits{kTimeout});
  clock_->Advance(kTimeout - 1ms);
  EXPECT_EQ(Stage(), 1);
  clock_->Advance(1ms);
  ASSERT_EQ(Stage(), 2);
  EXPECT_EQ(Hidden().calls, (Calls{"Navigate:about:blank", "Stop", kPrimary}));
  EXPECT_EQ(clock_->Pending(), Waits{kTimeout});
  clock_->Advance(kTimeout);
  ASSERT_EQ(Stage(), 3);
  EXPECT_EQ(Hidden().calls, (Calls{"Navigate:about:blank", "Stop", kPrimary, "Stop", kFallback}));
  clock_->Advance(kTimeout);
  ASSERT_EQ(Stage(), 0);
  EXPECT_EQ(Hidden().calls.back(), "Stop");
  // Only the wait that gives the hidden browser's process back is left.
  EXPECT_EQ(clock_->Pending(), Waits{TF_Web::kGiveBackDelay});
  EXPECT_EQ(IpText(), "127.0.0.1");
  EXPECT_TRUE(test::MessageBoxes().empty());

  factory_->Visible().calls.clear();
  EXPECT_TRUE(Hidden().RaiseBeforeNavigate2("http://pop.test/"));
  EXPECT_EQ(factory_->Visible().calls, Calls{"Navigate:http://pop.test/"});
}

TEST_F(FWebProbe, TimeOutCountsFromTheLatestStageChangeOrNavigation) {
  // A stage that begins late in its predecessor's wait gets a whole wait of its own.
  clock_->Advance(kTimeout - 1ms);
  Complete({""});
  ASSERT_EQ(Stage(), 2);
  clock_->Advance(kTimeout - 1ms);
  EXPECT_EQ(Stage(), 2);
  // The hidden browser begins the stage's navigation only now: the wait counts from here.
  EXPECT_FALSE(Hidden().RaiseBeforeNavigate2("http://p.test/ip2city.asp"));
  clock_->Advance(kTimeout - 1ms);
  EXPECT_EQ(Stage(), 2);
  EXPECT_EQ(clock_->Pending(), Waits{1ms});
  clock_->Advance(1ms);
  EXPECT_EQ(Stage(), 3);

  // A stage that gets its page in time leaves no wait behind to stop anything later.
  Reset();
  Complete({""});
  Complete({"您的IP地址[1.2.3.4]"});
  ASSERT_EQ(Stage(), 0);
  EXPECT_EQ(clock_->Pending(), Waits{TF_Web::kGiveBackDelay});
  Hidden().calls.clear();
  clock_->Advance(10 * kTimeout);
  // Nothing stops anything: the hidden browser's page is only ended, to give its process back.
  EXPECT_EQ(Hidden().calls, Calls{"TerminatePage"});
  EXPECT_EQ(IpText(), "1.2.3.4");
}

TEST_F(FWebProbe, RefusedStopStillMovesTheProbeOn) {
  Complete({""});
  Hidden().FailOn(test::Op::Stop, "停不下");
  clock_->Advance(kTimeout);
  ASSERT_EQ(Stage(), 3);
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_NE(test::MessageBoxes().front().text.find("停不下"), std::string::npos);
}

TEST_F(FWebProbe, WindowGoneBeforeItsTimeOut) {
  ASSERT_EQ(clock_->Pending(), Waits{kTimeout});
  window_.reset();
  // A wait left behind would run on the destroyed window.
  EXPECT_TRUE(clock_->Pending().empty());
  clock_->Advance(kTimeout);
  EXPECT_TRUE(test::MessageBoxes().empty());
}

// Once the probe has ended, the hidden browser's page (and with it its web process) is ended a
// while later; not when a pop-up was handed to it in between, which it relays.
TEST_F(FWebProbe, TheHiddenPageEndsAWhileAfterTheProbeUnlessAPopUpCameFirst) {
  const auto terminated = [&] {
    return std::count(Hidden().calls.begin(), Hidden().calls.end(), "TerminatePage");
  };
  for (const bool pop_up : {false, true}) {
    Reset();
    Complete({""});
    Complete({"<p>您的IP地址是：[203.0.113.7] 来自：某地</p>"});
    ASSERT_EQ(Stage(), 0);
    clock_->Advance(TF_Web::kGiveBackDelay - 1ms);
    EXPECT_EQ(terminated(), 0) << pop_up;
    if (pop_up) factory_->Visible().RaiseNewWindow2();
    clock_->Advance(1ms);
    EXPECT_EQ(terminated(), pop_up ? 0 : 1) << pop_up;
  }
}

}  // namespace

// The new-window policy of N1 and N2, and the hidden browser's relay of new windows into the
// visible one once the address probe is over.
#include "support/FWebAccess.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "window/FWeb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The window is never shown; the tests raise the events of its two browsers directly and check the
// answers it gives them and the calls it makes on the other browser.
class FWebPopups : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    factory_.Visible().calls.clear();
    // Building the window already starts the address probe in the hidden browser, so its first
    // navigation is dropped from the record here.
    factory_.Hidden().calls.clear();
    test::ClearMessageBoxes();
  }

  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

// N1 blocks whatever N2 says. N2 alone hands the new window to the hidden browser, and with both
// off the request is left as it is.
TEST_F(FWebPopups, OptionsDecideWhereANewWindowGoes) {
  enum class Goes { Blocked, ToHiddenBrowser, OwnWindow };
  struct Case {
    bool n1;
    bool n2;
    Goes goes;
  } const cases[] = {
      {false, true, Goes::ToHiddenBrowser},
      {true, true, Goes::Blocked},
      {true, false, Goes::Blocked},
      {false, false, Goes::OwnWindow},
  };
  for (const auto& c : cases) {
    window_->N1.set_active(c.n1);
    window_->N2.set_active(c.n2);
    const auto answer = factory_.Visible().RaiseNewWindow2();
    const std::string name = std::to_string(c.n1) + std::to_string(c.n2);
    // The two fields together tell the three outcomes apart: a window of its own has neither
    // cancel set nor a browser in ppDisp.
    EXPECT_EQ(answer.cancel, c.goes == Goes::Blocked) << name;
    EXPECT_EQ(answer.ppDisp,
              c.goes == Goes::ToHiddenBrowser ? factory_.Hidden().Application() : nullptr)
        << name;
    // Neither check mark is changed by the other or by the request.
    EXPECT_EQ(window_->N1.get_active(), c.n1);
    EXPECT_EQ(window_->N2.get_active(), c.n2);
  }
  EXPECT_TRUE(factory_.Visible().calls.empty());
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebPopups, RelayHandsEveryNavigationToTheVisibleBrowserOnceTheProbeIsOver) {
  // Stage 0 means that the probe is over; in any other stage the hidden browser's navigations
  // belong to the probe.
  TF_WebTestAccess::SetIpStage(*window_, 0);
  TF_WebTestAccess::SetStartTime(*window_, {});
  const auto before = TF_Web::Clock::now();
  // A pop-up's page and then a frame of whatever the hidden browser would show.
  EXPECT_TRUE(factory_.Hidden().RaiseBeforeNavigate2("http://pop.test/页?x=1#y"));
  EXPECT_TRUE(factory_.Hidden().RaiseBeforeNavigate2("http://frame.test/"));
  // Both addresses arrive in order and unchanged, with the non-ASCII letter, the query and the
  // fragment.
  EXPECT_EQ(factory_.Visible().calls,
            (Calls{"Navigate:http://pop.test/页?x=1#y", "Navigate:http://frame.test/"}));
  EXPECT_GE(TF_WebTestAccess::StartTime(*window_), before);
  EXPECT_TRUE(factory_.Hidden().calls.empty());
  EXPECT_EQ(TF_WebTestAccess::IpStage(*window_), 0);
}

TEST_F(FWebPopups, ProbeNavigationsAreNotRelayed) {
  for (const std::int32_t stage : {1, 2, 3}) {
    TF_WebTestAccess::SetIpStage(*window_, stage);
    // False lets the hidden browser load the page itself, which the probe needs in order to reach
    // its next stage.
    EXPECT_FALSE(factory_.Hidden().RaiseBeforeNavigate2("http://pop.test/")) << stage;
  }
  EXPECT_TRUE(factory_.Visible().calls.empty());
}

// A script address handed to the visible browser would run in the page shown there. It is
// recognised whatever the case of its scheme, and the true result keeps the hidden browser from
// loading it too.
TEST_F(FWebPopups, ScriptAddressIsDroppedInsteadOfRelayed) {
  TF_WebTestAccess::SetIpStage(*window_, 0);
  EXPECT_TRUE(factory_.Hidden().RaiseBeforeNavigate2("JavaScript:alert(document.cookie)"));
  EXPECT_TRUE(factory_.Visible().calls.empty());
}

TEST_F(FWebPopups, RefusedRelayIsReportedAndLeftToTheHiddenBrowser) {
  TF_WebTestAccess::SetIpStage(*window_, 0);
  factory_.Visible().FailOn(test::Op::Navigate, "无法打开");
  // The result depends on whether the visible browser took the address: after a refusal it is
  // false, and the hidden browser goes on with the navigation. The attempt is still in the record
  // of calls.
  EXPECT_FALSE(factory_.Hidden().RaiseBeforeNavigate2("http://pop.test/"));
  EXPECT_EQ(factory_.Visible().calls, Calls{"Navigate:http://pop.test/"});
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_NE(test::MessageBoxes().front().text.find("无法打开"), std::string::npos);
}

}  // namespace

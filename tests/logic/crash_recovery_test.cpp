/*
 * Checks how a crashed page is answered and what the page shown for it contains. A rule object is
 * told the address of each page that went down and answers with a reload or the error page; a
 * separate function builds that error page as HTML. The first test feeds whole crash sequences to
 * the rule, while the others search the HTML for its escaped and fixed texts and compare its style
 * sheet with that of a failed load's page.
 */
#include "browser/ErrorPage.h"
#include "recovery/CrashRecovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using crash_recovery::Action;

struct CrashCase {
  const char* name;
  std::vector<std::string> crashes;  // the address of each page that went down, in order
  // One action for each crash, at the same index.
  std::vector<Action> expected;
};

TEST(CrashRecovery, ReloadsEachPageOnceThenShowsTheErrorPage) {
  const std::string a = "http://a.test/";
  const std::string b = "http://b.test/";
  const std::vector<CrashCase> cases = {
      {"first crash reloads", {a}, {Action::Reload}},
      {"second crash of the same page", {a, a}, {Action::Reload, Action::ShowErrorPage}},
      {"after the error page the page gets one retry again",
       {a, a, a, a},
       {Action::Reload, Action::ShowErrorPage, Action::Reload, Action::ShowErrorPage}},
      {"another page between the crashes",
       {a, b, a},
       {Action::Reload, Action::Reload, Action::Reload}},
      {"two pages crashing in turn never loop on one",
       {a, b, b},
       {Action::Reload, Action::Reload, Action::ShowErrorPage}},
      {"no address is an address like any other",
       {"", ""},
       {Action::Reload, Action::ShowErrorPage}},
      {"addresses are compared exactly", {a, "http://A.test/"}, {Action::Reload, Action::Reload}},
  };
  for (const auto& c : cases) {
    // A new rule for each case, because its answer depends on the crashes it has been told of: for
    // a, a, a, a it alternates between Reload and ShowErrorPage, so state left from one case would
    // shift the next one's answers.
    crash_recovery::ReloadRule rule;
    std::vector<Action> actions;
    for (const auto& url : c.crashes) actions.push_back(rule.PageCrashed(url));
    EXPECT_EQ(actions, c.expected) << c.name;
  }
}

TEST(CrashRecovery, ErrorPageShowsAddressAndReasonAsText) {
  const std::string page =
      crash_recovery::ErrorPage("http://x.test/?a=<b>&c=\"'", "<i>页面进程已崩溃</i>");
  EXPECT_NE(page.find("http://x.test/?a=&lt;b&gt;&amp;c=&quot;&#39;"), std::string::npos);
  EXPECT_NE(page.find("&lt;i&gt;页面进程已崩溃&lt;/i&gt;"), std::string::npos);
  // Finding the escaped forms does not rule out a second, raw copy, so the raw tags are searched
  // for as well.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("charset=\"utf-8\""), std::string::npos);
}

// The page's style sheet, the look that the program's own pages share.
std::string StyleOf(const std::string& page) {
  const auto begin = page.find("<style>");
  const auto end = page.find("</style>");
  if (begin == std::string::npos || end == std::string::npos) return {};
  // The opening tag stays in the result and the closing one does not.
  return page.substr(begin, end - begin);
}

TEST(CrashRecovery, ErrorPageKeepsItsTextsInTheLookOfTheFailedLoadsPage) {
  const std::string page = crash_recovery::ErrorPage("http://x.test/", "页面脚本已被停止。");
  for (const char* text :
       {"<title>无法显示网页</title>", "<h1>无法显示网页</h1>", "<p>页面脚本已被停止。</p>",
        "http://x.test/", "<p>点击“刷新”可再次打开此网页。</p>"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  const std::string failed = browser::ErrorPageHtml(
      {"http://x.test/", browser::FailureReason::ConnectionRefused, "", std::nullopt}, "t", false);
  // StyleOf gives an empty string for a page without a style sheet, so two such pages would pass
  // the comparison below.
  EXPECT_FALSE(StyleOf(page).empty());
  EXPECT_EQ(StyleOf(page), StyleOf(failed));
}

}  // namespace

// The page's network and console logs, asked for from the page's context menu: the window offers
// the log's name in the save chooser, the browser saves it there, and a failure is told; so is a
// file that the browser could not write of its own accord, unless a program drives the window.
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "ui/SaveQuestion.h"
#include "window/FWeb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The scripted browser plays the user's choice in the context menu, the save questions are
// answered by a function that the test sets, and the browser's recorded calls show where the
// window told it to save.
class FWebNetworkLog : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    window_->show();
    test::ClearMessageBoxes();
    ie().calls.clear();
  }

  test::ScriptedBrowser& ie() { return factory_.Visible(); }

  // Must outlive the window that is built on it, hence the order of these two members.
  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebNetworkLog, EachItemSavesWhereTheUserChoosesUnderTheLogSName) {
  // Plays a user who accepts the offered name in the offered folder, so the path that reaches the
  // browser shows both.
  test::AnswerSaveQuestions(
      [](const std::string& name, const std::string& folder) { return folder + "/" + name; });
  // The flag chooses the variant with bodies: false leads to SaveNetworkLog, true to
  // SaveNetworkLogWithBodies. Both are offered the same file name.
  ie().ChooseNetworkLogItem(false);
  ie().ChooseNetworkLogItem(true);
  EXPECT_EQ(test::SaveQuestions(),
            (Calls{"a.test-20261218-045505.har", "a.test-20261218-045505.har"}));
  const std::string path = ui::DownloadFolder() + "/a.test-20261218-045505.har";
  EXPECT_EQ(ie().calls, (Calls{"SaveNetworkLog:" + path, "SaveNetworkLogWithBodies:" + path}));
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebNetworkLog, ACancelledQuestionSavesNothingAndAFailureIsTold) {
  // No answer has been set yet in this test, so the question counts as cancelled and the browser
  // must not be asked to save.
  ie().ChooseNetworkLogItem(false);
  EXPECT_EQ(ie().calls, Calls{});
  test::AnswerSaveQuestions([](const std::string&, const std::string&) { return "/x/y.har"; });
  // The markup in the error must appear in the box letter by letter, behind the window's own
  // introduction, and not be taken as formatting.
  ie().network_log_error = "<b>disk full</b>";
  ie().ChooseNetworkLogItem(true);
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法保存网络日志：<b>disk full</b>");
  test::ClearMessageBoxes();
}

TEST_F(FWebNetworkLog, TheConsoleLogItemSavesUnderItsNameAndAFailureIsTold) {
  test::AnswerSaveQuestions(
      [](const std::string& name, const std::string& folder) { return folder + "/" + name; });
  ie().ChooseConsoleLogItem();
  EXPECT_EQ(test::SaveQuestions(), Calls{"a.test-20261218-045505.console.jsonl"});
  EXPECT_EQ(ie().calls, Calls{"SaveConsoleLog:" + ui::DownloadFolder() +
                              "/a.test-20261218-045505.console.jsonl"});
  EXPECT_TRUE(test::MessageBoxes().empty());
  // The answer set above still holds, so the question succeeds again and only the saving fails.
  ie().console_log_error = "<b>disk full</b>";
  ie().ChooseConsoleLogItem();
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法保存控制台日志：<b>disk full</b>");
  test::ClearMessageBoxes();
}

// Here nobody chose a menu item: the browser reports the failure itself, and the window shows its
// text as it is, without the introduction that a failed save gets.
TEST_F(FWebNetworkLog, AFileNotWrittenIsToldUnlessAProgramDrivesTheWindow) {
  ie().RaiseNetworkLogNotWritten("无法写入网络日志：/x：No space left on device");
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法写入网络日志：/x：No space left on device");
  test::ClearMessageBoxes();
  command_line::StartOptions driven;
  driven.automation = true;
  // The options are applied to a window already open, and the same report that has just opened a
  // box must now open none.
  window_->ApplyStartOptions(driven);
  ie().RaiseNetworkLogNotWritten("无法写入网络日志：/x：No space left on device");
  EXPECT_TRUE(test::MessageBoxes().empty());
}

}  // namespace

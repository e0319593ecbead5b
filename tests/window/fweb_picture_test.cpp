// The picture of the whole page, asked for from the page's context menu: the window asks where
// it goes, the browser saves it there, and a failure is told.
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/SaveQuestion.h"
#include "window/FWeb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Works like a user at the context menu: the scripted browser raises the chosen item, a function
// set by the test answers the save question, and the path then appears in the browser's recorded
// call.
class FWebPicture : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    window_->show();
    test::ClearMessageBoxes();
    ie().calls.clear();
  }

  test::ScriptedBrowser& ie() { return factory_.Visible(); }

  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebPicture, IsSavedWhereTheUserChooses) {
  // Accepts the offered name and folder unchanged, so the expected path is the download folder
  // plus the offered name.
  test::AnswerSaveQuestions(
      [](const std::string& name, const std::string& folder) { return folder + "/" + name; });
  ie().ChoosePagePictureItem();
  EXPECT_EQ(test::SaveQuestions(), Calls{"网页截图.png"});
  EXPECT_EQ(ie().calls, Calls{"SavePagePicture:" + ui::DownloadFolder() + "/网页截图.png"});
  EXPECT_TRUE(test::MessageBoxes().empty());
}

// The element's picture has its own offered name and its own browser call, but a failure is told
// with the same words as for the whole page.
TEST_F(FWebPicture, TheElementSPictureIsSavedWhereTheUserChooses) {
  test::AnswerSaveQuestions(
      [](const std::string& name, const std::string& folder) { return folder + "/" + name; });
  ie().ChooseElementPictureItem();
  EXPECT_EQ(test::SaveQuestions(), Calls{"元素截图.png"});
  EXPECT_EQ(ie().calls, Calls{"SaveElementPicture:" + ui::DownloadFolder() + "/元素截图.png"});
  // The answer from above stays in force, so this second choice reaches the browser and fails
  // there.
  ie().picture_error = "<b>disk full</b>";
  ie().ChooseElementPictureItem();
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法保存网页截图：<b>disk full</b>");
  test::ClearMessageBoxes();
}

// No answer is set, which counts as cancelling: the question is asked once and the browser gets no
// call.
TEST_F(FWebPicture, ACancelledQuestionSavesNothing) {
  ie().ChoosePagePictureItem();
  EXPECT_EQ(test::SaveQuestions(), Calls{"网页截图.png"});
  EXPECT_EQ(ie().calls, Calls{});
}

TEST_F(FWebPicture, AFailureIsTold) {
  // The path does not matter here, since the failure comes from picture_error and not from writing
  // a file.
  test::AnswerSaveQuestions([](const std::string&, const std::string&) { return "/x/y.png"; });
  ie().picture_error = "<b>disk full</b>";
  ie().ChoosePagePictureItem();
  // Exactly one box, with the markup of the error shown literally.
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法保存网页截图：<b>disk full</b>");
  test::ClearMessageBoxes();
}

}  // namespace

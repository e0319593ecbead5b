// The box of a page's dialog: the page's text as plain text, an entry for a prompt, "取消" where
// the page asks, the check box that stops a document's dialogs, and the answer it gives.
#include "support/MessageBoxes.h"
#include "support/Wait.h"
#include "support/Widgets.h"
#include "ui/BrowserPrompts.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using browser::PageDialog;
using browser::PageDialogAnswer;

using test::ButtonLabelled;
using test::Find;

// Showing a box does not block: Show returns while it is open, the test presses its buttons, and
// each answer is added to answers_.
class PageDialogBox : public testing::Test {
 protected:
  PageDialogBox() {
    owner_.show();
    ui::SetPageDialogAnswerer(nullptr);  // real boxes in this test
  }
  ~PageDialogBox() override {
    test::RecordMessageBoxes();
    // A box is destroyed only after its handler is done, so the pending events run here, while
    // owner_ and answers_ still exist.
    test::DrainEvents();
  }

  // Shows the dialog and gives its box.
  Gtk::Dialog* Show(const PageDialog& dialog) {
    // The returned function closes the box from the program's side. The answer callback holds
    // this, so it must not run after the fixture is gone.
    close_ = ui::ShowPageDialog(
        &owner_, dialog, [this](const PageDialogAnswer& answer) { answers_.push_back(answer); });
    return test::ShownDialog();
  }

  Gtk::Window owner_;
  std::function<void()> close_;
  std::vector<PageDialogAnswer> answers_;
};

TEST_F(PageDialogBox, PromptWithTheCheckBoxGivesWhatWasTypedAndTicked) {
  // The last field decides whether the check box is offered: true gives one here, false gives none
  // in the alert test.
  Gtk::Dialog* box = Show({PageDialog::Kind::Prompt, "名字？<b>x</b>", "默认", true});
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->get_modal());
  EXPECT_EQ(box->get_transient_for(), &owner_);
  const auto labels = Find<Gtk::Label>(*box->get_content_area());
  ASSERT_FALSE(labels.empty());
  // The page's text has to be the first label found, with its tags shown as typed.
  EXPECT_EQ(labels.front()->get_text(), "名字？<b>x</b>");
  EXPECT_FALSE(labels.front()->get_use_markup());
  const auto entries = Find<Gtk::Entry>(*box->get_content_area());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->get_text(), "默认");
  const auto checks = Find<Gtk::CheckButton>(*box->get_content_area());
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0]->get_label(), "禁止此页再显示对话框");
  ASSERT_NE(ButtonLabelled(*box, "取消"), nullptr);
  Gtk::Button* ok = ButtonLabelled(*box, "确定");
  ASSERT_NE(ok, nullptr);

  entries[0]->set_text("张三");
  checks[0]->set_active(true);
  // The handler runs inside clicked(), so the answer can be checked at once without waiting for
  // events.
  ok->clicked();
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_TRUE(answers_[0].accepted);
  EXPECT_EQ(answers_[0].text, "张三");
  EXPECT_TRUE(answers_[0].block_further);
  EXPECT_FALSE(box->get_visible());  // hidden at once, destroyed once the handler is done
}

// With no entry, no check box and no "取消", "确定" is the only button checked for, and block_further
// must come back false.
TEST_F(PageDialogBox, AlertHasOnlyOkAndNoCheckBoxTheFirstTime) {
  Gtk::Dialog* box = Show({PageDialog::Kind::Alert, "提示", "", false});
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(Find<Gtk::Entry>(*box->get_content_area()).empty());
  EXPECT_TRUE(Find<Gtk::CheckButton>(*box->get_content_area()).empty());
  EXPECT_EQ(ButtonLabelled(*box, "取消"), nullptr);
  ASSERT_NE(ButtonLabelled(*box, "确定"), nullptr);
  ButtonLabelled(*box, "确定")->clicked();
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_FALSE(answers_[0].block_further);
}

// "取消" is an answer, with accepted false. Closing through close_ is not: the page gets nothing
// back.
TEST_F(PageDialogBox, CancelAnswersNotAcceptedAndClosingAnswersNothing) {
  Gtk::Dialog* box = Show({PageDialog::Kind::Confirm, "确定吗？", "", false});
  ASSERT_NE(box, nullptr);
  ButtonLabelled(*box, "取消")->clicked();
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_FALSE(answers_[0].accepted);

  box = Show({PageDialog::Kind::LeavePage, "ignored", "", false});
  ASSERT_NE(box, nullptr);
  close_();
  EXPECT_FALSE(box->get_visible());
  // An answer sent late would arrive while these events run, so the count is compared only
  // afterwards. It stays at the 1 from "取消".
  test::DrainEvents();
  EXPECT_EQ(answers_.size(), 1u);
}

}  // namespace

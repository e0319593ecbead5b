// The script console: what Execute runs, refuses and remembers, how a failed run is reported,
// and the switch for the browser's own script-error prompts.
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

using Entries = std::vector<std::string>;

// The expected text of the box for a failed run. It names no cause, so the same text serves a
// missing document and a syntax error.
constexpr const char* kFailureText =
    "脚本执行失败！显示详细错误信息请点击菜单栏的[选项 - 显示脚本错误提示]";

class FWebConsole : public testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // A new window whose visible browser shows a page.
  void Reset() {
    // The old window goes before the factory it was built from is replaced.
    window_.reset();
    factory_ = std::make_unique<test::ScriptedBrowserFactory>();
    window_ = std::make_unique<TF_Web>(Settings{}, *factory_);
    test::HtmlPage page;
    page.url = "http://a.test/";
    page.body_html = "<p>a</p>";
    Visible().SetHtmlDocument(page);
    // Drops the calls made while the window was being built, so that a test sees just those it
    // causes itself.
    Visible().calls.clear();
    test::DrainEvents();
    test::ClearMessageBoxes();
  }

  // Looks the browser up in the current factory. A reference kept from before a Reset refers to a
  // destroyed browser.
  test::ScriptedBrowser& Visible() const { return factory_->Visible(); }

  // Types the text into the script box and clicks Execute; runs the loop until the run has
  // reported.
  void Execute(const std::string& text) {
    window_->CbbJs.get_entry()->set_text(text);
    window_->BtnExec.clicked();
    test::DrainEvents();
  }

  std::vector<std::string> ScriptsRun() const {
    std::vector<std::string> codes;
    for (const auto& run : Visible().scripts) codes.push_back(run.code);
    return codes;
  }

  // Declared before window_ so that it is destroyed after it.
  std::unique_ptr<test::ScriptedBrowserFactory> factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebConsole, BlankAndClosingScriptsAreNotRunNorRemembered) {
  struct Case {
    const char* text;
    bool warned;
  } const cases[] = {
      {"", false},
      {" \t\r\n\x01", false},
      {"window.close()", true},
      {"  window.close()  ", true},
      {"mywindow.closeAll()", true},
  };
  for (const auto& c : cases) {
    // Starts each case from one known row, so both an added entry and a lost one would show.
    window_->CbbJs.remove_all();
    window_->CbbJs.append("earlier()");
    test::ClearMessageBoxes();
    Execute(c.text);
    // The window is kept across the cases, so this also confirms that the earlier ones ran
    // nothing.
    EXPECT_TRUE(ScriptsRun().empty()) << c.text;
    EXPECT_EQ(ui::RowTexts(window_->CbbJs), Entries{"earlier()"}) << c.text;
    // A refused or blank text stays in the box as typed.
    EXPECT_EQ(window_->CbbJs.get_entry_text(), c.text);
    if (c.warned) {
      ASSERT_EQ(test::MessageBoxes().size(), 1u) << c.text;
      const auto& box = test::MessageBoxes().front();
      EXPECT_EQ(box.text, "禁止执行关闭窗口脚本！");
      EXPECT_EQ(box.caption, "错误");
      EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
      EXPECT_EQ(box.owner, window_.get());
    } else {
      EXPECT_TRUE(test::MessageBoxes().empty()) << c.text;
    }
  }
}

// The refusal depends on letter case and on the word window, so these two closing scripts pass.
// They are remembered with the latest on top.
TEST_F(FWebConsole, OtherSpellingsOfClosingRunAsTyped) {
  Execute("WINDOW.CLOSE()");
  Execute("self.close()");
  EXPECT_EQ(ScriptsRun(), (Entries{"WINDOW.CLOSE()", "self.close()"}));
  EXPECT_EQ(ui::RowTexts(window_->CbbJs), (Entries{"self.close()", "WINDOW.CLOSE()"}));
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebConsole, HistoryKeepsTheBoxTextAndRunsItTrimmed) {
  window_->CbbJs.append("b()");
  window_->CbbJs.append("Alert(1)");
  Execute("alert(1)");
  // The earlier entry in other letter case goes, the typed one goes on top.
  EXPECT_EQ(ui::RowTexts(window_->CbbJs), (Entries{"alert(1)", "b()"}));
  Execute("  b()\t");
  // The history compares untrimmed text. "  b()\t" therefore does not replace "b()" and both rows
  // stay, although the engine received "b()" each time it ran.
  EXPECT_EQ(ui::RowTexts(window_->CbbJs), (Entries{"  b()\t", "alert(1)", "b()"}));
  EXPECT_EQ(ScriptsRun(), (Entries{"alert(1)", "b()"}));
  EXPECT_EQ(Visible().scripts.back().language, "javascript");
  EXPECT_EQ(window_->CbbJs.get_entry_text(), "  b()\t");
}

TEST_F(FWebConsole, FailedRunIsRememberedAndReportedOnlyWhileN4IsChecked) {
  struct Case {
    const char* name;
    std::function<void(test::ScriptedBrowser&)> make_it_fail;
    bool n4;
  } const cases[] = {
      {"no document", [](auto& ie) { ie.SetNoDocument(); }, true},
      {"no document", [](auto& ie) { ie.SetNoDocument(); }, false},
      {"no window",
       [](auto& ie) {
         test::HtmlPage page;
         page.has_window = false;
         ie.SetHtmlDocument(page);
       },
       true},
      {"syntax error",
       [](auto& ie) { ie.script_outcome = test::ScriptOutcome::Fail("SyntaxError"); }, true},
      {"syntax error",
       [](auto& ie) { ie.script_outcome = test::ScriptOutcome::Fail("SyntaxError"); }, false},
  };
  for (const auto& c : cases) {
    // The failures are set on the browser and would last, so each case gets a new window and
    // browser.
    Reset();
    c.make_it_fail(Visible());
    window_->N4.set_active(c.n4);
    Execute("broken(");
    // The entry is remembered whether or not the run succeeds, and whatever N4 says.
    EXPECT_EQ(ui::RowTexts(window_->CbbJs), Entries{"broken("}) << c.name;
    if (c.n4) {
      ASSERT_EQ(test::MessageBoxes().size(), 1u) << c.name;
      const auto& box = test::MessageBoxes().front();
      EXPECT_EQ(box.text, kFailureText);
      EXPECT_EQ(box.caption, "失败");
      EXPECT_EQ(box.icon, ui::MessageIcon::Error);
      EXPECT_EQ(box.owner, window_.get());
    } else {
      EXPECT_TRUE(test::MessageBoxes().empty()) << c.name;
    }
  }
}

TEST_F(FWebConsole, FailureReportReadsN4WhenTheRunEnds) {
  auto& ie = Visible();
  // Keeps the run pending after Execute returns, which leaves time to switch N4 between start and
  // end.
  ie.script_outcome = test::ScriptOutcome::Hold();
  Execute("slow()");
  window_->N4.set_active(false);
  ie.CompleteHeldScript("Error: boom");
  // N4 was checked at the start and cleared before the end: no box. The second half does the
  // reverse and gets one, so the mark at the end decides.
  EXPECT_TRUE(test::MessageBoxes().empty());

  window_->N4.set_active(false);
  Execute("slow2()");
  window_->N4.set_active(true);
  ie.CompleteHeldScript("Error: boom");
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes().front().text, kFailureText);
}

TEST_F(FWebConsole, SucceededRunShowsNothing) {
  Execute("document.title='x'");
  EXPECT_EQ(ScriptsRun(), Entries{"document.title='x'"});
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebConsole, RunThatEndsAfterTheWindowIsGoneReportsNowhere) {
  // The final check for no box means something only if a failure would normally be reported, which
  // needs N4 checked.
  ASSERT_TRUE(window_->N4.get_active()) << "a failed run would show nothing anyway";
  Visible().script_outcome = test::ScriptOutcome::Hold();
  Execute("slow()");
  ASSERT_EQ(Visible().HeldScripts(), 1u);
  // The counter may already hold runs from other tests, so the checks below compare with this
  // starting value.
  const std::size_t ended_before = test::RunsEndedAfterTheirControl();
  window_.reset();
  // Destroying the window does not end the run on the spot. Its end comes from the main loop
  // afterwards, when the window can no longer be reached.
  EXPECT_EQ(test::RunsEndedAfterTheirControl(), ended_before) << "ended before the window went";
  // The browser went with the window; its pending run now ends with an error, and what the
  // window left for it reaches nothing.
  test::DrainEvents();
  EXPECT_EQ(test::RunsEndedAfterTheirControl(), ended_before + 1);
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebConsole, N4ClickWritesSilentFromTheNewCheckMark) {
  auto& ie = Visible();
  ASSERT_TRUE(window_->N4.get_active());
  window_->N4.activate();
  EXPECT_FALSE(window_->N4.get_active());
  // The value follows the new mark: cleared writes 0, checked writes 1. Writing the mark from
  // before the click would give the opposite order.
  EXPECT_EQ(ie.calls, Entries{"Silent:0"});
  window_->N4.activate();
  EXPECT_TRUE(window_->N4.get_active());
  EXPECT_EQ(ie.calls, (Entries{"Silent:0", "Silent:1"}));
  // The hidden browser is never switched.
  EXPECT_EQ(factory_->Hidden().calls, Entries{"Navigate:about:blank"});
}

TEST_F(FWebConsole, RefusedSilentWriteKeepsTheNewCheckMark) {
  Visible().FailOn(test::Op::SetSilent, "拒绝");
  window_->N4.activate();
  // The mark changes before the write and is not put back when the browser refuses. After the
  // failure, the menu and the browser's setting may therefore differ.
  EXPECT_FALSE(window_->N4.get_active());
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  // Checks that the browser's reason is somewhere in the box, without fixing the wording around
  // it.
  EXPECT_NE(test::MessageBoxes().front().text.find("拒绝"), std::string::npos);
}

}  // namespace

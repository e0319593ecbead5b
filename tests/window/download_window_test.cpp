// Downloads as the windows show them, with a scripted browser handing them on: the save
// question, the download window owned by the main window, its progress, its end and its
// buttons, and what the main window shows meanwhile.
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/BrowserPrompts.h"
#include "ui/DownloadWindow.h"
#include "ui/SaveQuestion.h"
#include "window/FWeb.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One call to the open callback: the window that asked and the target it asked for. Comparing
// whole values checks owner, target and order in a single expectation.
struct Opened {
  Gtk::Window* owner = nullptr;
  std::string target;
  bool operator==(const Opened&) const = default;
};

// GoogleTest finds this operator by argument lookup and prints both sides of a failed comparison
// with it. The owner appears as an address.
std::ostream& operator<<(std::ostream& out, const Opened& opened) {
  return out << "{" << opened.owner << " " << opened.target << "}";
}

// Runs a main window on a scripted browser. The tests play download events on the browser and read
// the download windows' widgets, while what the buttons ask to open lands in opened_ and nothing
// real is opened.
class DownloadWindows : public testing::Test {
 protected:
  void SetUp() override {
    // The callback is set before the main window is built from the factory. It captures the
    // fixture, so it may run only while opened_ exists.
    factory_.prompts = ui::BrowserPrompts([this](Gtk::Window* owner, const std::string& target) {
      opened_.push_back({owner, target});
    });
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    window_->show();
    test::ClearMessageBoxes();
    // Accepts the offered name in the offered folder by default. A test that wants a refusal
    // installs its own answerer.
    test::AnswerSaveQuestions(
        [](const std::string& name, const std::string& folder) { return folder + "/" + name; });
    // Gives the main window a title and an address, so a test can see that a download leaves both
    // alone.
    ie().PlayLoad({.url = "http://a.test/start", .title = "起点"});
  }
  void TearDown() override {
    // Closes leftover windows while the fixture's members still exist, since their buttons can
    // lead back to opened_. Without this, a window left by one test would make Only() null in the
    // next.
    for (ui::DownloadWindow* window : ui::DownloadWindows()) window->BtnCloseClick();
    test::DrainEvents();
  }

  test::ScriptedBrowser& ie() { return factory_.Visible(); }
  std::string Panel(std::size_t index) { return window_->StatusBar1.Panel(index).get_text(); }
  // Gives the window when exactly one is open, and null for none as well as for several. It
  // therefore doubles as a count check, and tests assert it is not null before using it.
  ui::DownloadWindow* Only() {
    const auto windows = ui::DownloadWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
  }

  // Declared before window_, which is built from it, so that it is destroyed after the window.
  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
  std::vector<Opened> opened_;
};

TEST_F(DownloadWindows, ADownloadIsAskedForThenFollowedToItsEnd) {
  const auto download = ie().PlayDownload("http://a.test/r.pdf", "报告.pdf");
  ASSERT_NE(download, nullptr);
  const std::string path = ui::DownloadFolder() + "/报告.pdf";
  EXPECT_EQ(test::SaveQuestions(), std::vector<std::string>{"报告.pdf"});
  // The path is the answerer's result: folder, slash, name. The vector comparison also proves that
  // nothing else was called on the download so far.
  EXPECT_EQ(download->calls, std::vector<std::string>{"SaveTo:" + path});

  // The page stays; the window shows what it shows for a load that ended without a document
  // of its own.
  EXPECT_EQ(window_->get_title(), "起点");
  EXPECT_EQ(window_->CbbUrl.get_entry()->get_text(), "http://a.test/start");
  EXPECT_FALSE(window_->BtnStop.get_sensitive());
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：正在打开..");

  ui::DownloadWindow* shown = Only();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->get_title(), "下载");
  // Transient but not modal: the window belongs to the main window without blocking it.
  EXPECT_EQ(shown->get_transient_for(), window_.get());
  EXPECT_FALSE(shown->get_modal());
  EXPECT_TRUE(shown->get_visible());
  EXPECT_EQ(shown->FileName.get_text(), "报告.pdf");
  EXPECT_EQ(shown->State.get_text(), "正在下载..");
  EXPECT_TRUE(shown->BtnCancel.get_visible());
  EXPECT_FALSE(shown->BtnOpenFile.get_visible());
  EXPECT_FALSE(shown->BtnOpenFolder.get_visible());

  download->PlayProgress(512 * 1024, 2 * 1024 * 1024);
  // 512 * 1024 bytes make 512.0 KB and 2 * 1024 * 1024 make 2.0 MB, so the units step by 1024. The
  // bar stands at 512 / 2048 = 0.25.
  EXPECT_EQ(shown->Bytes.get_text(), "已下载 512.0 KB，共 2.0 MB");
  EXPECT_DOUBLE_EQ(shown->Progress.get_fraction(), 0.25);
  download->PlayProgress(2 * 1024 * 1024, 2 * 1024 * 1024);
  // The end is an event of its own, apart from the progress that reaches the total. The state text
  // and the buttons are checked after it.
  download->PlayFinished();
  EXPECT_EQ(shown->State.get_text(), "完成");
  EXPECT_DOUBLE_EQ(shown->Progress.get_fraction(), 1.0);
  EXPECT_FALSE(shown->BtnCancel.get_visible());
  EXPECT_TRUE(shown->BtnOpenFile.get_visible());
  EXPECT_TRUE(shown->BtnOpenFolder.get_visible());
  EXPECT_TRUE(shown->BtnClose.get_visible());

  shown->BtnOpenFile.clicked();
  shown->BtnOpenFolder.clicked();
  // Both requests name the download window, not the main window, as owner. The first target is the
  // saved file, the second its folder.
  EXPECT_EQ(opened_, (std::vector<Opened>{{shown, path}, {shown, ui::DownloadFolder()}}));
  shown->BtnClose.clicked();
  EXPECT_TRUE(ui::DownloadWindows().empty());
  EXPECT_EQ(download->calls.size(), 1u);  // nothing cancelled once it has ended
}

TEST_F(DownloadWindows, CancelInTheQuestionOrTheWindowCancelsTheDownload) {
  // An empty optional is the answer for Cancel in the save question.
  test::AnswerSaveQuestions([](const std::string&, const std::string&) { return std::nullopt; });
  const auto refused = ie().PlayDownload("http://a.test/a.bin", "a.bin");
  ASSERT_NE(refused, nullptr);
  // Cancel is the sole call: a refused download never gets a path, and no window opens for it.
  EXPECT_EQ(refused->calls, std::vector<std::string>{"Cancel"});
  EXPECT_TRUE(ui::DownloadWindows().empty());

  test::AnswerSaveQuestions(
      [](const std::string& name, const std::string& folder) { return folder + "/" + name; });
  const auto running = ie().PlayDownload("http://a.test/b.bin", "b.bin");
  ASSERT_NE(Only(), nullptr);
  running->PlayProgress(3000, 0);  // no size told
  // 3000 / 1024 is 2.93, shown as 2.9 KB. With a total of 0 the text leaves out the part about the
  // total.
  EXPECT_EQ(Only()->Bytes.get_text(), "已下载 2.9 KB");
  Only()->BtnCancel.clicked();
  EXPECT_EQ(running->calls.back(), "Cancel");
  EXPECT_TRUE(running->Ended());
  EXPECT_TRUE(ui::DownloadWindows().empty());

  // Closed by its title bar while running, and at the program's end: cancelled too. Its
  // owner closing leaves it going.
  const auto closed = ie().PlayDownload("http://a.test/c.bin", "c.bin");
  ASSERT_NE(Only(), nullptr);
  // Stands in for the event GTK sends when a title bar's close button is pressed. The handler is
  // called directly, so no window manager is needed.
  GdkEventAny close{};
  close.type = GDK_DELETE;
  Only()->FormClose(&close);
  EXPECT_EQ(closed->calls.back(), "Cancel");
  const auto orphaned = ie().PlayDownload("http://a.test/d.bin", "d.bin");
  ASSERT_NE(Only(), nullptr);
  window_->hide();
  ASSERT_NE(Only(), nullptr);
  // The download window has let go of its hidden owner but is still open, and the progress played
  // next still reaches it.
  EXPECT_EQ(Only()->get_transient_for(), nullptr);
  EXPECT_FALSE(orphaned->Ended());
  orphaned->PlayProgress(10, 20);
  EXPECT_DOUBLE_EQ(Only()->Progress.get_fraction(), 0.5);
  ui::CloseDownloadWindows();
  EXPECT_EQ(orphaned->calls.back(), "Cancel");
  EXPECT_TRUE(ui::DownloadWindows().empty());
}

TEST_F(DownloadWindows, AFailureShowsItsReasonAsPlainText) {
  const auto download = ie().PlayDownload("http://a.test/e.bin", "e.bin");
  ASSERT_NE(Only(), nullptr);
  // The reason holds tags on purpose: read as markup, they would vanish from the text and turn it
  // bold.
  download->PlayFailed("<b>磁盘已满</b>");
  EXPECT_EQ(Only()->State.get_text(), "下载失败：<b>磁盘已满</b>");
  EXPECT_FALSE(Only()->State.get_use_markup());
  EXPECT_FALSE(Only()->BtnOpenFile.get_visible());
  EXPECT_FALSE(Only()->BtnOpenFolder.get_visible());
  EXPECT_FALSE(Only()->BtnCancel.get_visible());
  EXPECT_TRUE(Only()->BtnClose.get_visible());
}

TEST_F(DownloadWindows, TheHiddenBrowserAsksNothing) {
  EXPECT_FALSE(factory_.Hidden().attended);
  EXPECT_TRUE(factory_.Visible().attended);
  // A null result means nobody took the download: the hidden browser is not attended, so neither a
  // question nor a window appears.
  EXPECT_EQ(factory_.Hidden().PlayDownload("http://a.test/probe", "probe"), nullptr);
  EXPECT_EQ(test::SaveQuestions(), std::vector<std::string>{});
  EXPECT_TRUE(ui::DownloadWindows().empty());
}

// The real chooser behind the question, answered by its own buttons.
TEST(SaveQuestion, TheChooserOffersTheNameInTheDownloadFolderAndAsksBeforeReplacing) {
  Gtk::Window owner;
  owner.show();
  // With no answerer set, AskSavePath opens the real dialog.
  ui::SetSaveAnswerer(nullptr);
  std::vector<std::optional<std::string>> answers;
  // AskSavePath returns before there is an answer, so the dialog is looked up among the toplevel
  // windows. The visibility test skips the one left hidden by an earlier question.
  const auto ask = [&] {
    ui::AskSavePath(&owner, "报告.pdf",
                    [&](const std::optional<std::string>& path, Gtk::Window* owner_now) {
                      EXPECT_EQ(owner_now, &owner);
                      answers.push_back(path);
                    });
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
      auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window);
      if (chooser && chooser->get_visible()) return chooser;
    }
    // The cast gives this return the same type as the one in the loop, which the lambda's deduced
    // return type requires.
    return static_cast<Gtk::FileChooserDialog*>(nullptr);
  };
  Gtk::FileChooserDialog* chooser = ask();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->get_modal());
  EXPECT_EQ(chooser->get_transient_for(), &owner);
  EXPECT_EQ(chooser->get_action(), Gtk::FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(chooser->get_do_overwrite_confirmation());
  EXPECT_EQ(chooser->get_current_name(), "报告.pdf");
  // The chooser takes up its folder asynchronously, so the check has to run the loop instead of
  // reading once.
  ASSERT_TRUE(test::WaitFor([&] { return chooser->get_current_folder() == ui::DownloadFolder(); }));
  chooser->response(Gtk::RESPONSE_CANCEL);
  EXPECT_FALSE(chooser->get_visible());

  chooser = ask();
  ASSERT_NE(chooser, nullptr);
  // The chooser takes its answer once it has read its folder.
  ASSERT_TRUE(test::WaitFor([&] { return chooser->get_current_folder() == ui::DownloadFolder(); }));
  // It checks whether the file is there before it answers.
  chooser->response(Gtk::RESPONSE_ACCEPT);
  // The cancelled question gave the first answer, so the accepted one makes two.
  ASSERT_TRUE(test::WaitFor([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[0], std::nullopt);
  EXPECT_EQ(answers[1], ui::DownloadFolder() + "/报告.pdf");
  test::RecordMessageBoxes();
  test::DrainEvents();
}

}  // namespace

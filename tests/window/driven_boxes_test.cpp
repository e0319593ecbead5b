// A driven run opens no box of the program's own: the default error handler's errors and what
// the windows would say in a box go to standard error, one line each, nothing waits for a click,
// and the save question holds no window.
#include "window/FWeb.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/BrowserPrompts.h"
#include "ui/SaveQuestion.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string Said(const std::string& text) {
  return std::string(g_get_prgname()) + "：" + text;
}

class DrivenBoxes : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    command_line::StartOptions driven;
    driven.automation = true;
    window_->ApplyStartOptions(driven);
    window_->show();
    test::DrainEvents();
    test::ClearMessageBoxes();
  }

  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

// With nothing to record the boxes, as in the program: no dialog opens and nothing waits.
TEST_F(DrivenBoxes, TheDefaultErrorHandlerSaysEachErrorOnOneLineAndTheProgramGoesOn) {
  const test::DrivenRun standard_error;
  ui::SetMessageBoxInterceptor(nullptr);
  ui::SetQuestionAnswerer(nullptr);
  // A box opened after all is closed again, so that the test fails instead of waiting.
  bool opened = false;
  auto close = Glib::signal_timeout().connect(
      [&] {
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
          auto* dialog = dynamic_cast<Gtk::MessageDialog*>(top);
          if (!dialog || !dialog->get_mapped()) continue;
          opened = true;
          dialog->response(Gtk::RESPONSE_NO);
        }
        return true;
      },
      20);
  int handled = 0;
  factory_.Visible().DownloadBegin.connect([&] {
    if (++handled == 1) throw browser::Error("第一次失败");
  });
  window_->BtnRef.signal_clicked().connect(
      [] { throw std::runtime_error("按钮失败：\n\n第二行"); });
  factory_.Visible().RaiseDownloadBegin();  // from the browser layer
  factory_.Visible().RaiseDownloadBegin();
  window_->BtnRef.clicked();  // from a widget
  const bool yes = ui::AskYesNo(window_.get(), "是否停止？", "问题");
  close.disconnect();
  test::RecordMessageBoxes();
  EXPECT_EQ(handled, 2);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(yes);
  EXPECT_EQ(standard_error.Lines(),
            (Lines{Said("第一次失败"), Said("按钮失败： 第二行"), Said("是否停止？")}));
}

// The windows' other boxes: what failed, and what the script console refuses.
TEST_F(DrivenBoxes, TheWindowsBoxesGoToStandardErrorToo) {
  struct Case {
    std::string name;
    std::function<void(TF_Web&)> raise;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a refused script",
       [](TF_Web& window) {
         window.CbbJs.get_entry()->set_text("window.close()");
         window.BtnExec.clicked();
       },
       "禁止执行关闭窗口脚本！"},
      {"a picture not saved",
       [](TF_Web& window) { window.IEPagePictureSaved(std::string("磁盘已满")); },
       "无法保存网页截图：磁盘已满"},
      {"a network log not saved",
       [](TF_Web& window) { window.IENetworkLogSaved(std::string("磁盘已满")); },
       "无法保存网络日志：磁盘已满"},
      {"a page's script error",
       [](TF_Web& window) {
         ui::ShowScriptErrorPrompt(&window, {"boom", "http://a.test/x.js", 3});
       },
       "此网页上的脚本发生错误。 行：3 错误：boom 源：http://a.test/x.js"},
  };
  for (const Case& c : cases) {
    const test::DrivenRun standard_error;
    c.raise(*window_);
    EXPECT_TRUE(test::MessageBoxes().empty()) << c.name;
    EXPECT_EQ(standard_error.Lines(), Lines{Said(c.line)}) << c.name;
  }
}

// The save question waits for someone without holding the window: the driver's end closes it.
TEST_F(DrivenBoxes, TheSaveQuestionHoldsNoOtherWindow) {
  const test::DrivenRun driven;
  ui::SetSaveAnswerer(nullptr);
  const auto close = ui::AskSavePath(window_.get(), "报告.pdf",
                                     [](const std::optional<std::string>&, Gtk::Window*) {});
  Gtk::FileChooserDialog* chooser = nullptr;
  for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
    if (auto* found = dynamic_cast<Gtk::FileChooserDialog*>(top); found && found->get_visible()) {
      chooser = found;
    }
  }
  ASSERT_NE(chooser, nullptr);
  EXPECT_FALSE(chooser->get_modal());
  EXPECT_EQ(chooser->get_transient_for(), window_.get());
  close();
  test::RecordMessageBoxes();
  test::DrainEvents();
}

}  // namespace

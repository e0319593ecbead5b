// The script console over the real engine: a script changes the page, and a failing one is
// reported by the console or, with prompts switched on, by the browser's detailed prompt.
#include "browser/webkit/WebKitBrowserFactory.h"
#include "program/BrowserLayerOptions.h"
#include "support/FWebAccess.h"
#include "support/MessageBoxes.h"
#include "support/ScriptWait.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "ui/BrowserPrompts.h"
#include "window/FWeb.h"
#include "window/Func.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

class FWebConsoleEngine : public testing::Test {
 protected:
  void SetUp() override {
    server_.Page("/page",
                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>原标题</title>"
                 "</head><body><p>页</p></body></html>");
    Settings settings;
    settings.primary_service = server_.Url("");
    settings.fallback_service = server_.Url("");
    factory_ = std::make_unique<browser::WebKitBrowserFactory>(BrowserLayerOptions("about:blank"),
                                                               ui::BrowserPrompts());
    window_ = std::make_unique<TF_Web>(settings, *factory_);
    window_->show();
    TF_WebTestAccess::OpenUrl(*window_, server_.Url("/page"));
    ASSERT_TRUE(test::WaitFor([&] { return Func::GetDocTitle(*window_->IE) == "原标题"; }, 15s))
        << TF_WebTestAccess::Describe(*window_) << "; requests for the page "
        << server_.Requests("/page");
    test::ClearMessageBoxes();
  }

  void Execute(const std::string& script) {
    window_->CbbJs.get_entry()->set_text(script);
    window_->BtnExec.clicked();
  }

  // Whether the page holds up to the check: a script that throws unless it does.
  std::optional<bool> PageSays(const std::string& condition) {
    return test::RunAndWait(*window_->IE, "if (!(" + condition + ")) throw new Error('no');");
  }

  test::TestServer server_;
  std::unique_ptr<browser::WebKitBrowserFactory> factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebConsoleEngine, ScriptRunsInThePage) {
  Execute("  document.title = '改过的' + '标题';  ");
  EXPECT_EQ(PageSays("document.title === '改过的标题'"), true);
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebConsoleEngine, SyntaxErrorShowsTheFailureBoxWhileN4IsChecked) {
  ASSERT_TRUE(window_->N4.get_active());
  Execute("var = ;");
  ASSERT_TRUE(test::WaitFor([] { return !test::MessageBoxes().empty(); }));
  // Whatever else would come has come by the time a later script has answered.
  EXPECT_EQ(PageSays("true"), true);
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes().front().caption, "失败");
  EXPECT_EQ(test::MessageBoxes().front().icon, ui::MessageIcon::Error);
}

TEST_F(FWebConsoleEngine, SyntaxErrorShowsTheBrowsersPromptOnceN4IsUnchecked) {
  window_->N4.activate();
  ASSERT_FALSE(window_->N4.get_active());
  Execute("var = ;");
  ASSERT_TRUE(test::WaitFor([] { return !test::MessageBoxes().empty(); }));
  EXPECT_EQ(PageSays("true"), true);
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  const auto& prompt = test::MessageBoxes().front();
  EXPECT_NE(prompt.caption, "失败");
  EXPECT_NE(prompt.text.find("SyntaxError"), std::string::npos) << prompt.text;
}

}  // namespace

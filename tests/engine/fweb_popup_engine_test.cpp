// New windows over the real engine: relayed into the main window through the hidden browser,
// blocked, or opened in a window of the browser layer's own.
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

// Title and body go in as they are, unescaped, so a body can carry markup. The charset line keeps
// the Chinese titles readable when a test compares them with the window's title.
std::string Html(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body>" + body + "</body></html>";
}

// GTK lists toplevels that exist but are hidden as well, so those are skipped. The tests compare
// the count before and after a pop-up instead of expecting a fixed number.
int VisibleToplevels() {
  int count = 0;
  for (const Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible()) ++count;
  }
  return count;
}

// A test body starts with the probe over, /opener shown and loaded in the main window, and no
// message box pending. N1 and N2 keep their defaults until a test changes them.
class FWebPopupsEngine : public testing::Test {
 protected:
  void SetUp() override {
    server_.Page("/opener", Html("打开者", "<p>opener</p>"));
    server_.Page("/popped", Html("弹出的页", "<p>popped</p>"));
    // Refused at once: the address probe ends quickly and the relay comes on.
    Settings settings;
    settings.primary_service = closed_.Url("");
    settings.fallback_service = settings.primary_service;
    factory_ = std::make_unique<browser::WebKitBrowserFactory>(BrowserLayerOptions("about:blank"),
                                                               ui::BrowserPrompts());
    window_ = std::make_unique<TF_Web>(settings, *factory_);
    window_->show();
    // Stage 0 means the probe has ended. A pop-up asked for earlier could come before the relay is
    // on.
    ASSERT_TRUE(test::WaitFor([&] { return TF_WebTestAccess::IpStage(*window_) == 0; }, 20s));
    ASSERT_TRUE(Load("/opener"));
    // Drops what the start-up may have raised, so that TearDown judges the test's own steps alone.
    test::ClearMessageBoxes();
  }
  void TearDown() override { EXPECT_TRUE(test::MessageBoxes().empty()); }

  std::string Panel(std::size_t index) { return window_->StatusBar1.Panel(index).get_text(); }
  bool Finished() {
    return test::WaitFor([&] { return Panel(TF_Web::StatePanel) == "状态：已完成！"; }, 15s);
  }
  bool Load(const std::string& path) {
    TF_WebTestAccess::OpenUrl(*window_, server_.Url(path));
    // The address is awaited first: the state panel may still show the finished text of the page
    // before.
    return test::WaitFor([&] { return Func::GetDocUrl(*window_->IE) == server_.Url(path); }, 15s) &&
           Finished();
  }

  // Runs the page's window.open for /popped and gives what it returned: "window" or "null".
  std::string OpenFromThePage() {
    // Blanked so that a later Finished() can be satisfied only by a load that ends after this
    // call, not by the text /opener left.
    window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
    // The script throws when window.open gives null, so its success or failure carries the answer:
    // true becomes "window", false becomes "null". If no result comes at all, the expectation
    // fails and "null" is returned.
    const auto opened = test::RunAndWait(
        *window_->IE, "if (window.open('/popped') === null) throw new Error('null');");
    EXPECT_TRUE(opened.has_value());
    return opened.value_or(false) ? "window" : "null";
  }

  test::TestServer server_;
  test::ClosedPort closed_;
  // Declared before the window that is built from it: members go in reverse order, so the window
  // is destroyed while its factory still exists.
  std::unique_ptr<browser::WebKitBrowserFactory> factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebPopupsEngine, DefaultOptionsLoadTheNewWindowsPageInTheMainWindow) {
  const int toplevels = VisibleToplevels();
  const auto before = TF_Web::Clock::now();
  OpenFromThePage();
  ASSERT_TRUE(
      test::WaitFor([&] { return Func::GetDocUrl(*window_->IE) == server_.Url("/popped"); }, 15s));
  ASSERT_TRUE(Finished());
  EXPECT_EQ(window_->get_title(), "弹出的页");
  EXPECT_EQ(window_->CbbUrl.get_entry_text(), server_.Url("/popped"));
  EXPECT_EQ(Panel(TF_Web::FramesPanel), "框架数：0");
  // The start time was taken anew for the relayed page; the one left from /opener would lie before
  // this clock reading.
  EXPECT_GE(TF_WebTestAccess::StartTime(*window_), before);
  // Loaded once, by the main window: the hidden browser never fetched it.
  EXPECT_EQ(server_.Requests("/popped"), 1);
  EXPECT_EQ(VisibleToplevels(), toplevels);
  // The relayed address shows in the entry, yet is not added to the drop-down list.
  EXPECT_TRUE(window_->CbbUrl.get_model()->children().empty());
}

TEST_F(FWebPopupsEngine, BlockedWhenN1IsChecked) {
  window_->N1.set_active(true);
  const int toplevels = VisibleToplevels();
  EXPECT_EQ(OpenFromThePage(), "null");
  EXPECT_EQ(server_.Requests("/popped"), 0);
  EXPECT_EQ(Func::GetDocUrl(*window_->IE), server_.Url("/opener"));
  EXPECT_EQ(VisibleToplevels(), toplevels);
}

TEST_F(FWebPopupsEngine, WindowOfItsOwnWhenNeitherIsChecked) {
  window_->N2.set_active(false);
  const int toplevels = VisibleToplevels();
  EXPECT_EQ(OpenFromThePage(), "window");
  // The page is fetched by the new window, since the main one stays on /opener. The window itself
  // is awaited separately, as it need not be visible when the request arrives.
  ASSERT_TRUE(test::WaitFor([&] { return server_.Requests("/popped") == 1; }, 15s));
  EXPECT_TRUE(test::WaitFor([&] { return VisibleToplevels() == toplevels + 1; }, 15s));
  EXPECT_EQ(Func::GetDocUrl(*window_->IE), server_.Url("/opener"));
}

}  // namespace

// The main window over the real engine, with its address services on the local test server,
// and what tests do with it: type an address, wait for the page, and check that the window
// still works afterwards.
#pragma once

#include "browser/webkit/WebKitBrowserFactory.h"
#include "program/BrowserLayerOptions.h"
#include "support/FWebAccess.h"
#include "support/MessageBoxes.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "ui/BrowserPrompts.h"
#include "ui/HistoryComboBox.h"
#include "window/FWeb.h"
#include "window/Func.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <memory>
#include <string>

namespace enginetest {

using namespace std::chrono_literals;

inline std::string Html(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body>" + body + "</body></html>";
}

class WindowTest : public testing::Test {
 public:
  // Builds and shows the window. The services are this server's paths (404 unless the test
  // serves them), so the probe ends soon; with `wait_for_probe` the relay is on on return.
  void Open(bool wait_for_probe = true, std::chrono::milliseconds stage_timeout = 2s) {
    server.Page("/normal", Html("正常页", "<p>normal</p>"));
    Settings settings;
    settings.primary_service = server.Url("");
    settings.fallback_service = server.Url("");
    settings.probe_stage_timeout = stage_timeout;
    window = std::make_unique<TF_Web>(settings, factory);
    window->show();
    if (wait_for_probe) {
      ASSERT_TRUE(test::WaitFor([&] { return TF_WebTestAccess::IpStage(*window) == 0; },
                                20s + 2 * stage_timeout));
    }
    test::ClearMessageBoxes();
  }

  TF_Web& Window() { return *window; }
  std::string Panel(std::size_t index) { return window->StatusBar1.Panel(index).get_text(); }
  // The visible browser's document address; empty for none or a document of another kind.
  std::string DocUrl() {
    try {
      return Func::GetDocUrl(*window->IE);
    } catch (const browser::Error&) {
      return {};
    }
  }
  std::string DocBody() {
    try {
      return Func::GetBodyHtml(*window->IE);
    } catch (const browser::Error&) {
      return {};
    }
  }

  // Types the text into the address box and presses Go.
  void Go(const std::string& typed) {
    window->CbbUrl.get_entry()->set_text(typed);
    window->BtnGo.clicked();
  }
  bool Completed() {
    return test::WaitFor([&] { return Panel(TF_Web::StatePanel) == "状态：已完成！"; }, 10s);
  }
  // Goes to the server's path and waits until its page has completed.
  bool GoAndWait(const std::string& path) {
    Panel(TF_Web::StatePanel);
    window->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
    Go(server.Url(path));
    return test::WaitFor([&] { return DocUrl() == server.Url(path); }, 10s) && Completed();
  }

  // Nothing lost: a normal page still loads and shows, and the address history still holds
  // what was typed before, with the normal page on top.
  void ExpectStillWorking() {
    const auto before = ui::RowTexts(window->CbbUrl);
    ASSERT_TRUE(GoAndWait("/normal"))
        << "the window no longer loads pages: at " << DocUrl() << ", " << Panel(TF_Web::StatePanel);
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(window->get_title(), "正常页");
    EXPECT_EQ(DocBody(), "<p>normal</p>");
    auto after = ui::RowTexts(window->CbbUrl);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), server.Url("/normal"));
    for (const auto& entry : before) {
      if (entry == server.Url("/normal")) continue;
      EXPECT_NE(std::ranges::find(after, entry), after.end()) << "history lost " << entry;
    }
    EXPECT_FALSE(window->BtnStop.get_sensitive());
  }

  test::TestServer server;
  browser::WebKitBrowserFactory factory{BrowserLayerOptions("about:blank"), ui::BrowserPrompts()};
  std::unique_ptr<TF_Web> window;
};

}  // namespace enginetest

// The main window over the real engine: typed addresses, the status panels through whole
// loads, the caption and address box, Stop, the link readout, the close guard and the engine's
// history, against pages of a local server.
#include "browser/webkit/WebKitBrowserFactory.h"
#include "program/BrowserLayerOptions.h"
#include "support/Accessible.h"
#include "support/FWebAccess.h"
#include "support/Input.h"
#include "support/MessageBoxes.h"
#include "support/ScriptWait.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "ui/BrowserPrompts.h"
#include "ui/HistoryComboBox.h"
#include "window/FWeb.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::string Html(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body>" + body + "</body></html>";
}

// An Enter press as the display delivers it to the window with the focus in the address box.
void PressEnter(Gtk::Window& window) {
  test::PressKey(window, GDK_KEY_Return);
}

class FWebNavigationEngine : public testing::Test {
 protected:
  void SetUp() override {
    server_.Page("/", Html("首页", "home"));
    // The address probe asks this server too and finds nothing there.
    settings_.primary_service = server_.Url("");
    settings_.fallback_service = server_.Url("");
    settings_.home_page = server_.Url("/");
    factory_ = std::make_unique<browser::WebKitBrowserFactory>(
        BrowserLayerOptions(settings_.home_page), ui::BrowserPrompts());
    window_ = std::make_unique<TF_Web>(settings_, *factory_);
    window_->show();
    ASSERT_TRUE(Finished()) << "the start page did not load";
    // Until the probe has ended, a late navigation of the hidden browser may still be relayed.
    ASSERT_TRUE(test::WaitFor([&] { return TF_WebTestAccess::IpStage(*window_) == 0; }, 30s));
    test::ClearMessageBoxes();
  }
  void TearDown() override { EXPECT_TRUE(test::MessageBoxes().empty()); }

  std::string Panel(std::size_t index) { return window_->StatusBar1.Panel(index).get_text(); }
  Gtk::Entry& url_entry() { return *window_->CbbUrl.get_entry(); }
  bool Finished(std::chrono::milliseconds deadline = 15s) {
    return test::WaitFor([&] { return Panel(TF_Web::StatePanel) == "状态：已完成！"; }, deadline);
  }
  // Opens the address as Go would and waits for the top-level document to finish.
  bool Load(const std::string& path) {
    window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
    TF_WebTestAccess::OpenUrl(*window_, server_.Url(path));
    return Finished();
  }

  test::TestServer server_;
  Settings settings_;
  std::unique_ptr<browser::WebKitBrowserFactory> factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebNavigationEngine, TypedAddressAndEnterLoadIt) {
  server_.Page("/a", Html("中文标题 — <测试> &amp; 页", "A"));
  url_entry().grab_focus();
  url_entry().set_text(server_.Url("/a"));
  window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  PressEnter(*window_);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(server_.Requests("/a"), 1);
  EXPECT_EQ(window_->get_title(), "中文标题 — <测试> & 页");
  EXPECT_EQ(url_entry().get_text(), server_.Url("/a"));
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), Lines{server_.Url("/a")});
}

// A failed load completes as any load: the caption is the error page's title, and the address
// box and the history keep the address that failed.
TEST_F(FWebNavigationEngine, AFailedLoadCompletesWithTheErrorPage) {
  test::ClosedPort closed;
  url_entry().set_text(closed.Url("/x"));
  window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  window_->BtnGo.clicked();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(window_->get_title(), "无法访问此网页");
  EXPECT_EQ(url_entry().get_text(), closed.Url("/x"));
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), Lines{closed.Url("/x")});
}

// The box shows where the engine ended up; the history keeps what the user asked for.
TEST_F(FWebNavigationEngine, AddressBoxTakesTheDocumentsAddressAndTheHistoryStays) {
  server_.Redirect("/old", "/new");
  server_.Page("/new", Html("新", "new"));
  url_entry().set_text(server_.Url("/old"));
  window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  window_->BtnGo.clicked();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(url_entry().get_text(), server_.Url("/new"));
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), Lines{server_.Url("/old")});
  EXPECT_EQ(window_->get_title(), "新");
}

// The panels as each of the visible browser's events has left them, frames and state.
TEST_F(FWebNavigationEngine, PanelsFollowAFramesetAndAPlainPage) {
  server_.Page("/frames",
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>框架"
               "</title></head><frameset cols=\"50%,50%\"><frame src=\"/f1\">"
               "<frame src=\"/f2\"></frameset></html>");
  server_.Page("/f1", Html("一", "one"));
  server_.Page("/f2", Html("二", "two"));
  server_.Page("/plain", Html("平", "plain"));
  Lines seen;
  auto& ie = *window_->IE;
  auto record = [&](const char* event) {
    seen.push_back(std::string(event) + " " + Panel(TF_Web::FramesPanel) + " " +
                   Panel(TF_Web::StatePanel));
  };
  ie.DownloadComplete.connect([&] { record("download"); });
  ie.DocumentComplete.connect([&](const browser::DispatchPtr&) { record("document"); });

  ASSERT_TRUE(Load("/frames"));
  EXPECT_EQ(seen,
            (Lines{"download 框架数：2 状态：正在打开..", "document 框架数：2 状态：部份完成..",
                   "document 框架数：2 状态：部份完成..", "document 框架数：2 状态：已完成！"}))
      << testing::PrintToString(seen);
  EXPECT_EQ(window_->get_title(), "框架");

  seen.clear();
  ASSERT_TRUE(Load("/plain"));
  EXPECT_EQ(seen,
            (Lines{"download 框架数：0 状态：正在打开..", "document 框架数：0 状态：已完成！"}));
  bool asked = false;
  std::string frames_at_next;
  ie.BeforeNavigate2.connect([&](const std::string&, bool&) {
    if (asked) return;
    asked = true;
    frames_at_next = Panel(TF_Web::FramesPanel);
  });
  ASSERT_TRUE(Load("/frames"));
  EXPECT_EQ(frames_at_next, "框架数：?");
}

TEST_F(FWebNavigationEngine, StopIsEnabledOnlyWhileAPageDownloads) {
  server_.Stall("/slow");
  ASSERT_FALSE(window_->BtnStop.get_sensitive());
  TF_WebTestAccess::OpenUrl(*window_, server_.Url("/slow"));
  ASSERT_TRUE(test::WaitFor([&] { return window_->BtnStop.get_sensitive(); }));
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：正在下载..");
  const auto started = TF_WebTestAccess::StartTime(*window_);
  window_->BtnStop.clicked();
  ASSERT_TRUE(test::WaitFor([&] { return !window_->BtnStop.get_sensitive(); }));
  EXPECT_EQ(TF_WebTestAccess::StartTime(*window_), started);
}

TEST_F(FWebNavigationEngine, HoveredLinkShowsInTheLinkPanel) {
  server_.Page("/links", Html("链接",
                              "<a id=\"l\" href=\"/target?q=1\" style=\"display:block;"
                              "width:200px;height:80px;background:#ccc\">link</a>"));
  ASSERT_TRUE(Load("/links"));
  auto& view = window_->IE->Widget();
  ASSERT_TRUE(test::MovePointerTo(view, 300, 300));
  ASSERT_TRUE(test::MovePointerTo(view, 40, 40));
  ASSERT_TRUE(test::WaitFor([&] { return Panel(TF_Web::LinkPanel) == server_.Url("/target?q=1"); }))
      << Panel(TF_Web::LinkPanel);
  ASSERT_TRUE(test::MovePointerTo(view, 300, 300));
  ASSERT_TRUE(test::WaitFor([&] { return Panel(TF_Web::LinkPanel).empty(); }))
      << Panel(TF_Web::LinkPanel);
}

// The page's own close comes after the guard and finds nothing to call; the window stays.
TEST_F(FWebNavigationEngine, PageCannotCloseTheWindow) {
  std::vector<std::string> outcomes;
  server_.Page("/closer", Html("关闭", R"(<script>
      window.addEventListener('hashchange', function () {
        var outcome = 'closed';
        try { window.close(); } catch (e) { outcome = 'threw'; }
        location.href = '/after?' + outcome;
      });
    </script>)"));
  server_.Handle("/after", [&](const test::Request& request) {
    outcomes.push_back(request.query);
    test::Response response;
    response.body = Html("之后", "after");
    return response;
  });
  ASSERT_TRUE(Load("/closer"));
  window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  TF_WebTestAccess::OpenUrl(*window_, server_.Url("/closer#now"));
  ASSERT_TRUE(test::WaitFor([&] { return window_->get_title() == "之后"; }));
  EXPECT_EQ(outcomes, Lines{"threw"});
  EXPECT_TRUE(window_->get_visible());
  EXPECT_EQ(window_->IE->Widget().get_toplevel(), window_.get());
  EXPECT_TRUE(window_->IE->Widget().get_mapped());
}

// The guard itself: from each page's download on, the top document's window.close is null, and
// only the top's: a frame's close is the engine's still, which closes no window. A blank page
// gets the guard with the first script that the window runs in it.
TEST_F(FWebNavigationEngine, CloseGuardEmptiesTheTopDocumentsCloseOnly) {
  const auto ran = [&](const std::string& code) {
    return test::RunAndWait(*window_->IE, code, 5s);
  };
  const std::string top_guarded =
      "if (window.close !== null || typeof window.close !== 'object') "
      "throw new Error(typeof window.close);";
  // The page's own call finds nothing to call.
  const std::string close_throws =
      "(() => { try { window.close(); } catch (e) { if (e instanceof TypeError) return; } "
      "throw new Error('close was called'); })()";
  const std::string frame_untouched =
      "if (frames.length < 1 || typeof frames[0].close !== 'function') "
      "throw new Error(typeof frames[0].close); frames[0].close();";
  const auto expect_window_stays = [&](const std::string& url) {
    EXPECT_TRUE(window_->get_visible());
    EXPECT_EQ(window_->IE->Widget().get_toplevel(), window_.get());
    EXPECT_TRUE(window_->IE->Widget().get_mapped());
    EXPECT_EQ(Func::GetDocUrl(*window_->IE), url);
  };

  struct Case {
    const char* path;
    std::string page;
    bool frames;
  };
  server_.Page("/frame", Html("框", "frame"));
  const Case cases[] = {
      {"/no-script", Html("无脚本", "plain"), false},
      {"/own-script", Html("脚本", "<script>window.own = typeof close;</script>"), false},
      {"/iframe", Html("内框", "<iframe src=\"/frame\"></iframe>"), true},
      {"/frameset",
       "<!DOCTYPE html><html><head><title>框架</title></head><frameset cols=\"50%,50%\">"
       "<frame src=\"/frame\"><frame src=\"/frame\"></frameset></html>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server_.Page(c.path, c.page);
    ASSERT_TRUE(Load(c.path));
    EXPECT_EQ(ran(top_guarded), true);
    EXPECT_EQ(ran(close_throws), true);
    if (c.frames) {
      EXPECT_EQ(ran(frame_untouched), true);
    }
    EXPECT_EQ(ran("0"), true);
    expect_window_stays(server_.Url(c.path));
  }

  window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  TF_WebTestAccess::OpenUrl(*window_, "about:blank");
  ASSERT_TRUE(Finished());
  window_->CbbJs.get_entry()->set_text("void 0");
  window_->BtnExec.clicked();
  EXPECT_EQ(ran(top_guarded), true);
  EXPECT_EQ(ran(close_throws), true);
  expect_window_stays("about:blank");
}

// The engine's own accessible for its view tells assistive tools neither where the view is nor
// that it shows; the view area, which stands for it as "IE", tells both.
TEST_F(FWebNavigationEngine, AssistiveToolsSeeTheViewAsItIs) {
  Gtk::Widget& view = window_->IE->Widget();
  ASSERT_TRUE(test::WaitFor([&] { return view.get_mapped() && view.get_allocated_height() > 1; }));
  test::DrainEvents();
  EXPECT_EQ(test::ViewOf(*window_, "IE"), test::ExpectedView(view));
}

TEST_F(FWebNavigationEngine, BackAndForwardFollowTheEnginesHistory) {
  server_.Page("/one", Html("一", "one"));
  server_.Page("/two", Html("二", "two"));
  ASSERT_TRUE(Load("/one"));
  ASSERT_TRUE(Load("/two"));
  ASSERT_TRUE(test::WaitFor([&] { return window_->BtnBack.get_sensitive(); }));
  EXPECT_FALSE(window_->BtnFward.get_sensitive());

  window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  window_->BtnBack.clicked();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(window_->get_title(), "一");
  EXPECT_EQ(url_entry().get_text(), server_.Url("/one"));
  ASSERT_TRUE(test::WaitFor([&] { return window_->BtnFward.get_sensitive(); }));

  window_->StatusBar1.Panel(TF_Web::StatePanel).set_text("");
  window_->BtnFward.clicked();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(window_->get_title(), "二");
  ASSERT_TRUE(test::WaitFor([&] { return !window_->BtnFward.get_sensitive(); }));
  EXPECT_TRUE(window_->BtnBack.get_sensitive());
}

}  // namespace

// The status panels' tooltips: the page report of the visible browser, the elapsed time, the
// address probe's record and the whole status text, each also the panel's description. The
// panels' own texts are left as they are.
#include "status/ReportText.h"
#include "support/FWebAccess.h"
#include "support/Input.h"
#include "support/ManualProbeClock.h"
#include "support/MessageBoxes.h"
#include "support/ReportFixture.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "window/FWeb.h"

#include <gdk/gdk.h>
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kTimeout = Settings::kProbeStageTimeout;

class FWebReport : public testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<test::ManualProbeClock>();
    Settings settings;
    settings.primary_service = "http://p.test";
    settings.fallback_service = "http://f.test";
    settings.probe_clock = clock_;
    window_ = std::make_unique<TF_Web>(settings, factory_);
    test::ClearMessageBoxes();
  }
  void TearDown() override {
    EXPECT_TRUE(test::MessageBoxes().empty());
    test::DrainEvents();
  }

  test::ScriptedBrowser& ie() { return factory_.Visible(); }
  ui::StatusPanel& Panel(std::size_t index) { return window_->StatusBar1.Panel(index); }
  // The tooltip, after checking that assistive tools read the same as the description.
  std::string Tip(std::size_t index) {
    ui::StatusPanel& panel = Panel(index);
    const std::string tip = panel.Tip();
    EXPECT_EQ(panel.get_accessible()->get_description(), tip) << index;
    return tip;
  }

  std::shared_ptr<test::ManualProbeClock> clock_;
  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebReport, StateAndFramesTipsFollowTheReportAndLeaveThePanelTexts) {
  ie().PlayLoad({.url = "http://a.test/", .title = "标题", .frame_count = 2});
  const std::string frames_text = Panel(TF_Web::FramesPanel).get_text();
  const std::string state_text = Panel(TF_Web::StatePanel).get_text();

  browser::LoadReport report = test::ReportWithErrors();
  report.frames = {{1, "http://a.test/f1"}, {2, "http://a.test/f1a"}, {1, "http://a.test/f2"}};
  report.frame_count = 3;
  ie().SetReport(report);

  // In the wording of the report's own tests, the page's texts as they are, markup and all.
  EXPECT_EQ(Tip(TF_Web::StatePanel), report_text::StateTip(report));
  EXPECT_NE(Tip(TF_Web::StatePanel).find("\n  <i>first</i>\n"), std::string::npos);
  EXPECT_EQ(Tip(TF_Web::FramesPanel), "http://a.test/f1\n  http://a.test/f1a\nhttp://a.test/f2");
  EXPECT_EQ(Panel(TF_Web::FramesPanel).get_text(), frames_text);
  EXPECT_EQ(Panel(TF_Web::StatePanel).get_text(), state_text);

  // The next load's report starts empty.
  ie().SetReport({});
  EXPECT_EQ(Tip(TF_Web::StatePanel),
            "HTTP 状态：未知\n资源：请求 0，已载入 0，失败 0\n脚本错误：0\n控制台错误：0");
  EXPECT_EQ(Tip(TF_Web::FramesPanel), "无框架");
}

// The tooltip window that GTK shows for the pointer, or none.
Gtk::Window* ShownTooltip() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_mapped() && window->get_type_hint() == Gdk::WINDOW_TYPE_HINT_TOOLTIP) {
      return window;
    }
  }
  return nullptr;
}

// Moves the real pointer onto the middle of the panel (a window of its own).
void PointAt(ui::StatusPanel& panel) {
  test::PointAtMiddle(panel);
}

// The timing and the frame tree are read when the pointer rests on their panels, and what
// is read then shows in the tip that is up.
TEST_F(FWebReport, TheTimingIsReadWhenItsTipIsLookedAt) {
  window_->resize(900, 500);
  window_->show();
  ie().PlayLoad({.url = "http://a.test/", .title = "T"});
  ASSERT_TRUE(test::WaitFor([&] { return Panel(TF_Web::TimePanel).get_allocated_width() > 1; }));
  EXPECT_EQ(ie().timing_reads, 0) << "a load alone reads nothing";

  PointAt(Panel(TF_Web::StatePanel));
  ASSERT_TRUE(test::WaitFor([] { return ShownTooltip() != nullptr; }));
  EXPECT_EQ(ie().timing_reads, 0);

  for (const std::size_t index : {TF_Web::FramesPanel, TF_Web::TimePanel}) {
    // Away first, until the tip that is up has gone.
    int x = 0;
    int y = 0;
    window_->get_window()->get_origin(x, y);
    gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())),
                    gdk_screen_get_default(), x + 450, y + 200);
    ASSERT_TRUE(test::WaitFor([] { return ShownTooltip() == nullptr; }));
    EXPECT_TRUE(test::WaitFor([&] { return !ie().tip_open; })) << "the pointer has left";
    const int before = ie().timing_reads;
    PointAt(Panel(index));
    EXPECT_TRUE(test::WaitFor([&] { return ie().timing_reads > before; })) << index;
    EXPECT_TRUE(ie().tip_open) << "the layer reads again while the tip is up";
  }
  browser::LoadReport report = ie().Report();
  report.timing_read = true;
  report.frames = {{1, "http://a.test/f"}};
  report.frame_count = 1;
  ie().SetReport(report);
  EXPECT_EQ(Tip(TF_Web::FramesPanel), "http://a.test/f");
}

TEST_F(FWebReport, StateTipShowsUnderThePointer) {
  window_->resize(900, 500);
  window_->show();
  ui::StatusPanel& panel = Panel(TF_Web::StatePanel);
  ASSERT_TRUE(test::WaitFor([&] { return panel.get_allocated_width() > 1; }));
  const browser::LoadReport report = test::ReportWithErrors();
  ie().SetReport(report);

  PointAt(panel);
  ASSERT_TRUE(test::WaitFor([] { return ShownTooltip() != nullptr; }));
  Gtk::Window* tooltip = ShownTooltip();
  bool drawn = false;
  tooltip->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      true);
  tooltip->queue_draw();
  EXPECT_TRUE(test::WaitFor([&] { return drawn; }));
  test::DrainEvents();
  // For a look at it: the whole screen, where the test run asks for it.
  if (const char* folder = std::getenv("KESHIE_PICTURES")) {
    Glib::RefPtr<Gdk::Window> root = Glib::wrap(gdk_get_default_root_window(), true);
    Gdk::Pixbuf::create(root, 0, 0, root->get_width(), root->get_height())
        ->save(std::string(folder) + "/state-tooltip.png", "png");
  }
}

TEST_F(FWebReport, TimeTipTellsThePanelsTimeAndTheDocumentsTiming) {
  browser::LoadReport report;
  report.timing.redirects = 1;
  report.timing.redirect = 2;
  report.timing.first_byte = 1.5;
  report.timing.load_event = 30;
  ie().SetReport(report);
  test::HtmlPage page;
  page.url = "http://a.test/";
  ie().PlayLoad(page);
  const std::string time_text = Panel(TF_Web::TimePanel).get_text();
  EXPECT_EQ(Tip(TF_Web::TimePanel), "自命令起：" + time_text +
                                        "\n重定向：1 次，2.0 ms\n请求至首字节：1.5 ms\n"
                                        "载入事件：30.0 ms");
}

TEST_F(FWebReport, LinkTipIsTheWholeTextOnlyWhileThePanelCutsIt) {
  window_->resize(800, 600);
  window_->show();
  ASSERT_TRUE(test::WaitFor([&] { return Panel(TF_Web::LinkPanel).get_allocated_width() > 1; }));
  const std::string long_text = "http://a.test/" + std::string(400, 'x');
  ie().RaiseStatusTextChange(long_text);
  EXPECT_EQ(Tip(TF_Web::LinkPanel), long_text);
  EXPECT_EQ(Panel(TF_Web::LinkPanel).get_text(), long_text);
  ie().RaiseStatusTextChange("http://a.test/");
  EXPECT_EQ(Tip(TF_Web::LinkPanel), "");
  EXPECT_FALSE(Panel(TF_Web::LinkPanel).get_has_tooltip());
  // The window made narrow cuts the same text: the tip follows the panel's width.
  window_->resize(120, 600);
  EXPECT_TRUE(test::WaitFor([&] { return Tip(TF_Web::LinkPanel) == "http://a.test/"; }));
}

TEST_F(FWebReport, IpTipTellsWhichServiceAnsweredOrThatStagesTimedOut) {
  test::ScriptedBrowser& hidden = factory_.Hidden();
  EXPECT_EQ(Tip(TF_Web::IpPanel), "地址服务：正在询问..");
  const auto complete = [&](const std::string& body) {
    test::HtmlPage page;
    page.url = "http://x.test/";
    page.body_html = body;
    hidden.SetHtmlDocument(page);
    hidden.RaiseDocumentComplete();
  };
  complete("");
  complete("<p>您的IP地址是：[203.0.113.7] 来自：某地</p>");
  EXPECT_EQ(Panel(TF_Web::IpPanel).get_text(), "203.0.113.7");
  EXPECT_TRUE(Tip(TF_Web::IpPanel).starts_with("地址服务：主服务\n地址：203.0.113.7\n用时："))
      << Tip(TF_Web::IpPanel);

  // A window whose every stage waits in vain.
  window_.reset();
  test::ScriptedBrowserFactory factory;
  Settings settings;
  settings.probe_clock = clock_;
  window_ = std::make_unique<TF_Web>(settings, factory);
  clock_->Advance(kTimeout);
  EXPECT_EQ(Tip(TF_Web::IpPanel), "第 1 步超时\n地址服务：正在询问..");
  clock_->Advance(kTimeout);
  clock_->Advance(kTimeout);
  EXPECT_TRUE(Tip(TF_Web::IpPanel)
                  .starts_with("第 1 步超时\n第 2 步超时\n第 3 步超时\n地址服务：无\n用时："))
      << Tip(TF_Web::IpPanel);
  EXPECT_EQ(Panel(TF_Web::IpPanel).get_text(), "127.0.0.1");
  window_.reset();
}

}  // namespace

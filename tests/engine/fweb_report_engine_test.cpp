// The report tips of the main window over the real engine, asked while a frameset with a slow
// frame loads: once the load is complete they tell of the document shown, and at no time of
// the one shown before it.
#include "WindowFixture.h"
#include "support/Input.h"

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using enginetest::Html;

constexpr auto kSlowFrame = 300ms;

class FWebReportEngine : public enginetest::WindowTest {
 protected:
  void SetUp() override {
    server.Page("/frameset",
                "<title>FS</title><frameset cols='50%,50%'><frame src='/f1'><frame src='/slow'>"
                "</frameset>");
    server.Page("/f1", Html("F1", "one"));
    server.Handle("/slow", [](const test::Request&) {
      test::Response response;
      response.body = Html("Slow", "slow");
      response.delay = kSlowFrame;
      return response;
    });
    Open();
    ASSERT_TRUE(GoAndWait("/normal"));
    // Every report the window is told of while the frameset is the report's.
    window->IE->ReportChanged.connect([this] {
      const browser::LoadReport report = window->IE->Report();
      if (report.url == server.Url("/frameset")) reports.push_back(report);
    });
  }

  ui::StatusPanel& Panel(std::size_t index) { return window->StatusBar1.Panel(index); }
  std::string Tip(std::size_t index) { return Panel(index).Tip(); }
  void AskTips() {
    Panel(TF_Web::FramesPanel).TipAsked.emit();
    Panel(TF_Web::TimePanel).TipAsked.emit();
  }

  // The tips tell of the frameset, its load complete: both frames, and a load event after the
  // slow frame had come.
  void ExpectTheFramesetsTips() {
    ASSERT_TRUE(Completed()) << Panel(TF_Web::StatePanel).get_text();
    const std::string frames = server.Url("/f1") + "\n" + server.Url("/slow");
    EXPECT_TRUE(test::WaitFor([&] {
      const auto timing = window->IE->Report().timing;
      return Tip(TF_Web::FramesPanel) == frames && timing.load_event &&
             *timing.load_event >= kSlowFrame.count() &&
             Tip(TF_Web::TimePanel).find("载入事件：") != std::string::npos;
    })) << Tip(TF_Web::FramesPanel)
        << "\n"
        << Tip(TF_Web::TimePanel);
    EXPECT_EQ(Panel(TF_Web::FramesPanel).get_text(), "框架数：2");
    // Whatever was read during the load was the frameset's: the page shown before it had no
    // frames and its load event came at once.
    for (const auto& report : reports) {
      if (!report.timing_read) continue;
      EXPECT_TRUE(!report.timing.load_event || *report.timing.load_event >= kSlowFrame.count())
          << *report.timing.load_event;
      for (const auto& frame : report.frames) {
        EXPECT_TRUE(frame.url == server.Url("/f1") || frame.url == server.Url("/slow"))
            << frame.url;
      }
    }
  }

  std::vector<browser::LoadReport> reports;
};

TEST_F(FWebReportEngine, TipsAskedDuringTheLoadTellOfTheDocumentShownOnceItIsComplete) {
  Go(server.Url("/frameset"));
  // Before the frameset has committed: the page shown is still the former one.
  AskTips();
  ASSERT_TRUE(test::WaitFor([&] { return server.Requests("/slow") > 0; }));
  // The frameset is shown, its slow frame not yet.
  AskTips();
  ExpectTheFramesetsTips();
}

// The pointer rests on the frames panel, its tip open, while the next page loads.
TEST_F(FWebReportEngine, AnOpenTipFollowsTheLoad) {
  ui::StatusPanel& panel = Panel(TF_Web::FramesPanel);
  test::PointAtMiddle(panel);
  ASSERT_TRUE(test::WaitFor([] {
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
      if (shown->get_mapped() && shown->get_type_hint() == Gdk::WINDOW_TYPE_HINT_TOOLTIP) {
        return true;
      }
    }
    return false;
  }));
  EXPECT_EQ(Tip(TF_Web::FramesPanel), "无框架");
  Go(server.Url("/frameset"));
  ExpectTheFramesetsTips();
}

}  // namespace

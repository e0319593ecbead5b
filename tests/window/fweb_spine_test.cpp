// The main window as it is built: controls, start-up order, OpenUrl, and the default error
// handler, with a scripted browser in place of the engine.
#include "support/FWebAccess.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/Application.h"
#include "window/FWeb.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>

#include <optional>
#include <stdexcept>

namespace {

using Calls = std::vector<std::string>;

// Browser 0 is the visible one and browser 1 the hidden one. The window navigates while it is
// being built, so anything scripted for start-up has to be set on factory_ before MakeWindow. A
// window held in a test body is destroyed before the fixture, so factory_ outlives it.
class FWebSpine : public testing::Test {
 protected:
  // The recorded boxes do not belong to a fixture object, so boxes from an earlier test would
  // otherwise be counted here.
  void SetUp() override { test::ClearMessageBoxes(); }

  std::unique_ptr<TF_Web> MakeWindow() { return std::make_unique<TF_Web>(Settings{}, factory_); }

  test::ScriptedBrowserFactory factory_;
};

TEST_F(FWebSpine, FreshWindowShowsItsInitialState) {
  auto window = MakeWindow();
  EXPECT_EQ(window->get_title(), "Pelorin - 浏览窗口");
  const char* panels[] = {"框架数：?", "状态：就绪", "?秒", "127.0.0.1", "about:blank"};
  // This has to be an ASSERT: the loop below indexes panels 0 to 4 and must not run on a shorter
  // bar.
  ASSERT_EQ(window->StatusBar1.PanelCount(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(window->StatusBar1.Panel(i).get_text(), panels[i]) << "panel " << i;
    EXPECT_EQ(window->StatusBar1.Panel(i).DrawnText(), window->StatusBar1.Panel(i).get_text());
  }
  EXPECT_FALSE(window->N1.get_active());
  EXPECT_TRUE(window->N2.get_active());
  EXPECT_TRUE(window->N4.get_active());
  for (Gtk::Button* button :
       {&window->BtnBack, &window->BtnFward, &window->BtnStop, &window->BtnRef, &window->BtnMain,
        &window->BtnCfg, &window->BtnWlc, &window->BtnGo, &window->BtnExec}) {
    EXPECT_TRUE(button->get_sensitive()) << button->get_name();
  }
  EXPECT_EQ(window->CbbUrl.get_entry_text(), "");
  EXPECT_EQ(window->CbbJs.get_entry_text(), "");
  EXPECT_EQ(window->BtnGo.get_name(), "BtnGo");
  EXPECT_EQ(window->StatusBar1.Panel(TF_Web::FramesPanel).get_name(), "FramesPanel");
  test::ClearMessageBoxes();
}

TEST_F(FWebSpine, FormCreateStartsBothBrowsersOnBlankPagesInOrder) {
  // Taken before construction, so the stamp set during start-up can be equal to it but not
  // earlier.
  const auto before = TF_Web::Clock::now();
  auto window = MakeWindow();
  EXPECT_EQ(factory_.Visible().calls, Calls{"Navigate:about:blank"});
  EXPECT_EQ(factory_.Hidden().calls, Calls{"Navigate:about:blank"});
  // The hidden browser shares the visible one's engine.
  EXPECT_EQ(factory_.Related(1), &factory_.Visible());
  // The stage stays 0 when the first navigation throws (see
  // FailureInFormCreateSkipsTheRestAndShowsOneBox), so 1 shows that start-up got past both
  // navigations.
  EXPECT_EQ(TF_WebTestAccess::IpStage(*window), 1);
  EXPECT_GE(TF_WebTestAccess::StartTime(*window), before);
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(FWebSpine, BothBlankPagesAreAskedBeforeTheWindowPlacesTheView) {
  // The engine starts the blank pages' processes while the window is built: by the time the
  // window first places the visible browser's view, both browsers have been asked.
  std::optional<Calls> visible_then;
  std::optional<Calls> hidden_then;
  // The hook must be set before MakeWindow, because the view gets its parent during construction.
  factory_.Prepare(0, [&](test::ScriptedBrowser& visible) {
    visible.Widget().signal_parent_changed().connect([&](Gtk::Widget*) {
      // Only the first placing counts. The signal fires again when the view leaves its parent, and
      // that would overwrite the record.
      if (visible_then) return;
      visible_then = visible.calls;
      // If the hidden browser does not exist yet, an empty list is recorded, so the test fails on
      // the comparison instead of reaching for a missing browser.
      hidden_then = factory_.Made() > 1 ? factory_.Hidden().calls : Calls{};
    });
  });
  auto window = MakeWindow();
  ASSERT_TRUE(visible_then.has_value());
  EXPECT_EQ(*visible_then, Calls{"Navigate:about:blank"});
  EXPECT_EQ(*hidden_then, Calls{"Navigate:about:blank"});
}

TEST_F(FWebSpine, TheBrowsersGoBeforeTheWindowsWidgets) {
  // The view leaves the window as its browser ends, not under a browser still alive as the
  // window's widgets are taken down.
  auto window = MakeWindow();
  struct Seen {
    test::ScriptedBrowserFactory* factory;
    std::optional<bool> alive_when_unplaced;
  } seen{&factory_, std::nullopt};
  // The plus sign turns the lambda into the plain function pointer that G_CALLBACK casts. Such a
  // lambda cannot capture, so its state travels through the data pointer to seen.
  g_signal_connect(factory_.Visible().Widget().gobj(), "parent-set",
                   G_CALLBACK(+[](GtkWidget* widget, GtkWidget*, gpointer data) {
                     auto* seen = static_cast<Seen*>(data);
                     // The signal fires for placing and for removal; a null parent means the view
                     // has just been taken out. Only the first removal is kept.
                     if (!gtk_widget_get_parent(widget) && !seen->alive_when_unplaced) {
                       seen->alive_when_unplaced = seen->factory->Alive(0);
                     }
                   }),
                   &seen);
  window.reset();
  ASSERT_TRUE(seen.alive_when_unplaced.has_value());
  EXPECT_FALSE(*seen.alive_when_unplaced);
}

TEST_F(FWebSpine, HiddenBrowserIsNeverShownInTheWindow) {
  auto window = MakeWindow();
  window->show();
  test::DrainEvents();
  EXPECT_EQ(factory_.Hidden().Widget().get_parent(), nullptr);
  EXPECT_FALSE(factory_.Hidden().Widget().get_mapped());
  EXPECT_TRUE(factory_.Visible().Widget().get_mapped());
}

TEST_F(FWebSpine, OpenUrlStampsAndHandsEveryTextOnUnchanged) {
  auto window = MakeWindow();
  // The spaces must survive: "  a.test  " is expected as "Navigate:  a.test  ", and an empty text
  // still gives a call.
  for (const std::string url : {"", "  a.test  ", "not a url"}) {
    factory_.Visible().calls.clear();
    // Back to the epoch, so that a stamp left by start-up or by the previous round cannot pass the
    // check below.
    TF_WebTestAccess::SetStartTime(*window, {});
    const auto before = TF_Web::Clock::now();
    TF_WebTestAccess::OpenUrl(*window, url);
    EXPECT_EQ(factory_.Visible().calls, Calls{"Navigate:" + url});
    EXPECT_GE(TF_WebTestAccess::StartTime(*window), before) << "'" << url << "'";
  }
}

TEST_F(FWebSpine, OpenUrlStampsBeforeTheBrowserFails) {
  auto window = MakeWindow();
  // Set after MakeWindow, so the start-up navigation succeeds and only the one from OpenUrl fails.
  factory_.Visible().FailOn(test::Op::Navigate, "拒绝");
  TF_WebTestAccess::SetStartTime(*window, {});
  EXPECT_THROW(TF_WebTestAccess::OpenUrl(*window, "http://a.test/"), browser::Error);
  EXPECT_NE(TF_WebTestAccess::StartTime(*window), TF_Web::Clock::time_point{});
}

TEST_F(FWebSpine, FailureInFormCreateSkipsTheRestAndShowsOneBox) {
  factory_.FailOn(0, test::Op::Navigate, "无法打开 about:blank");
  // The constructor returns normally although the navigation throws: the error ends in the box
  // checked below.
  auto window = MakeWindow();
  EXPECT_EQ(TF_WebTestAccess::IpStage(*window), 0);
  EXPECT_TRUE(factory_.Hidden().calls.empty());
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法打开 about:blank");
  EXPECT_EQ(test::MessageBoxes()[0].caption, "Kesh测试浏览器");
  EXPECT_EQ(test::MessageBoxes()[0].icon, ui::MessageIcon::Error);
  // The window is still made and can be shown.
  window->show();
  test::DrainEvents();
  EXPECT_TRUE(window->get_mapped());
}

TEST_F(FWebSpine, ThrowingHandlersGiveOneBoxEachAndTheProgramGoesOn) {
  auto window = MakeWindow();
  int handled = 0;
  factory_.Visible().DownloadBegin.connect([&] {
    // Only the first call throws. The second raise shows that the handler is still connected and
    // that a normal run adds no box.
    if (++handled == 1) throw browser::Error("第一次失败");
  });
  // A standard exception this time, so the box is shown to cover more than browser::Error.
  window->BtnRef.signal_clicked().connect([] { throw std::runtime_error("按钮失败"); });

  factory_.Visible().RaiseDownloadBegin();  // from the browser layer
  factory_.Visible().RaiseDownloadBegin();
  window->BtnRef.clicked();  // from a widget
  EXPECT_EQ(handled, 2);
  ASSERT_EQ(test::MessageBoxes().size(), 2u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "第一次失败");
  EXPECT_EQ(test::MessageBoxes()[1].text, "按钮失败");
  for (const auto& box : test::MessageBoxes()) {
    EXPECT_EQ(box.caption, "Kesh测试浏览器");
    EXPECT_EQ(box.icon, ui::MessageIcon::Error);
  }
}

// The real box, not the recorder: a modal dialog with the title as caption and the error's
// text shown literally; OK lets the program go on.
TEST_F(FWebSpine, DefaultErrorBoxIsAModalDialogWithTheTitle) {
  auto window = MakeWindow();
  window->show();
  // Without the interceptor a real dialog opens. RecordMessageBoxes below puts the recorder back,
  // or later tests would wait for someone to press OK.
  ui::SetMessageBoxInterceptor(nullptr);
  std::string seen_title, seen_text;
  bool seen_modal = false;
  // The timer must be running before the click, because clicked() does not return while the dialog
  // is open. It polls every 20 ms from inside the dialog's own loop.
  auto answer = Glib::signal_timeout().connect(
      [&] {
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
          auto* dialog = dynamic_cast<Gtk::MessageDialog*>(top);
          if (!dialog || !dialog->get_mapped()) continue;
          // Everything is read before the response, which lets the program close the dialog.
          seen_title = dialog->get_title();
          seen_text = dialog->property_text().get_value();
          seen_modal = dialog->get_modal();
          dialog->response(Gtk::RESPONSE_OK);
          return false;
        }
        return true;
      },
      20);
  window->BtnRef.signal_clicked().connect([] { throw browser::Error("<b>x</b> &amp;"); });
  window->BtnRef.clicked();  // returns once OK is pressed
  // The callback refers to locals of this test, so it must not stay connected if it never found a
  // dialog.
  answer.disconnect();
  test::RecordMessageBoxes();
  EXPECT_EQ(seen_title, "Kesh测试浏览器");
  EXPECT_EQ(seen_text, "<b>x</b> &amp;");
  EXPECT_TRUE(seen_modal);
}

}  // namespace

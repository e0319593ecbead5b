// The device bar with the scripted browser: shown and hidden by its key and the page's menu
// item, its choices told to the visible browser only, the line that says what differs, and the
// view held at a viewport's size in the middle of a scrolled area.
#include "support/Input.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "window/FWeb.h"
#include "window/MainWindows.h"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Scheme = browser::Browser::ColorScheme;

class FWebDevice : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    window_->unmaximize();
    window_->resize(1280, 800);
    window_->show();
    test::DrainEvents();
    ie().calls.clear();
    factory_.Hidden().calls.clear();
  }

  test::ScriptedBrowser& ie() { return factory_.Visible(); }
  TF_Web& window() { return *window_; }
  ui::DeviceBar& bar() { return window_->DeviceBar; }
  // The summary line as shown, empty while it is hidden.
  std::string Line() {
    return window_->EmulationLine.get_visible() ? window_->EmulationLine.get_text() : "";
  }

  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebDevice, TheBarIsHiddenAtStartAndItsKeyAndMenuItemShowAndHideIt) {
  EXPECT_FALSE(bar().get_visible());
  test::PressKey(window(), GDK_KEY_M, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  test::DrainEvents();
  EXPECT_TRUE(bar().get_mapped());
  ie().ChooseDeviceBarItem();
  test::DrainEvents();
  EXPECT_FALSE(bar().get_visible());
  ie().ChooseDeviceBarItem();
  EXPECT_TRUE(bar().get_visible());
  test::PressKey(window(), GDK_KEY_m, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_FALSE(bar().get_visible());
  // Inside the view area, above the view.
  EXPECT_EQ(bar().get_parent(), &window().ViewArea);
  // Showing it is no emulation: nothing is told to the browser.
  EXPECT_EQ(ie().calls, Calls{});
}

TEST_F(FWebDevice, EveryControlHasItsAccessibleName) {
  struct Case {
    Gtk::Widget* control;
    const char* name;
  } const cases[] = {
      {&bar().Viewport, "视口"},
      {&bar().ViewportWidth, "视口宽度"},
      {&bar().ViewportHeight, "视口高度"},
      {&bar().UserAgent, "用户代理"},
      {&bar().UserAgentText, "用户代理字符串"},
      {&bar().Reload, "刷新"},
      {&bar().ColorScheme, "配色方案"},
      {&bar().Language, "语言"},
      {&bar().TimeZone, "时区"},
      {&bar().Network.Throttle, "限速"},
      {&bar().Network.Latency, "延迟（毫秒）"},
      {&bar().Network.Down, "下行（kbit/s）"},
      {&bar().Network.Up, "上行（kbit/s）"},
      {&bar().Network.Offline, "离线"},
      {&bar().Network.Blocked, "拦截"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.control->get_accessible()->get_name(), c.name);
  EXPECT_EQ(bar().Viewport.get_active_text(), "跟随窗口");
  EXPECT_EQ(bar().UserAgent.get_active_text(), "默认");
  EXPECT_EQ(bar().ColorScheme.get_active_text(), "跟随系统");
  EXPECT_EQ(bar().Language.get_entry()->get_text(), "跟随系统");
  EXPECT_EQ(bar().Network.Throttle.get_active_text(), "不限速");
  EXPECT_FALSE(bar().Network.Offline.get_active());
  EXPECT_EQ(bar().Network.Blocked.get_text(), "");
}

TEST_F(FWebDevice, ChoicesReachTheVisibleBrowserAndTheLineThatStaysWithTheBarHidden) {
  bar().Viewport.set_active_text("390 × 844");
  bar().UserAgent.set_active_text("Safari（iPhone）");
  bar().ColorScheme.set_active_text("深色");
  EXPECT_EQ(Line(), "390 × 844 · Safari（iPhone）· 深色");
  EXPECT_FALSE(bar().get_visible());
  EXPECT_EQ(ie().user_agent, emulation::UserAgentPresets()[3].value);
  EXPECT_EQ(bar().UserAgentText.get_text(), emulation::UserAgentPresets()[3].value);
  EXPECT_EQ(ie().color_scheme, Scheme::Dark);
  // The user agent waits for the next load; 刷新 is that load.
  EXPECT_EQ(ie().calls, Calls{});
  bar().Reload.clicked();
  EXPECT_EQ(ie().calls, Calls{"Refresh"});

  // Languages typed, and a list that does not read as one, kept and marked.
  auto& languages = *bar().Language.get_entry();
  languages.set_text("ja-JP, en");
  languages.activate();
  EXPECT_EQ(ie().languages, (std::vector<std::string>{"ja-JP", "en"}));
  languages.set_text("en_US");
  languages.activate();
  EXPECT_EQ(ie().languages, (std::vector<std::string>{"ja-JP", "en"}));
  EXPECT_TRUE(languages.get_style_context()->has_class("error"));
  EXPECT_EQ(languages.get_text(), "en_US");
  bar().Language.set_active_text("de-DE");
  EXPECT_EQ(ie().languages, (std::vector<std::string>{"de-DE"}));
  EXPECT_FALSE(languages.get_style_context()->has_class("error"));

  // A string of the tester's own, shown as it is in the line.
  bar().UserAgent.set_active_text("自定义");
  EXPECT_EQ(ie().user_agent, emulation::UserAgentPresets()[3].value);
  bar().UserAgentText.set_text("<b>Bot</b>/1.0");
  bar().UserAgentText.activate();
  EXPECT_EQ(ie().user_agent, "<b>Bot</b>/1.0");
  EXPECT_EQ(Line(), "390 × 844 · <b>Bot</b>/1.0 · 深色 · de-DE");

  // All back to the defaults: the line goes.
  bar().Viewport.set_active_text("跟随窗口");
  bar().UserAgent.set_active_text("默认");
  bar().ColorScheme.set_active_text("跟随系统");
  bar().Language.set_active_text("跟随系统");
  EXPECT_EQ(Line(), "");
  EXPECT_EQ(ie().user_agent, "");
  EXPECT_EQ(ie().color_scheme, Scheme::System);
  EXPECT_EQ(ie().languages, std::vector<std::string>{});
  // The hidden browser is told nothing of it.
  const auto& hidden = factory_.Hidden();
  EXPECT_EQ(hidden.user_agent, "");
  EXPECT_EQ(hidden.color_scheme, Scheme::System);
  EXPECT_EQ(hidden.languages, std::vector<std::string>{});
  EXPECT_EQ(hidden.calls, Calls{});
}

TEST_F(FWebDevice, TheNetworkGroupsConditionsReachTheVisibleBrowserAndTheLine) {
  using browser::Throttle;
  auto& network = bar().Network;
  const auto fields_shown = [&] {
    return network.Latency.is_visible() && network.Down.is_visible() && network.Up.is_visible();
  };
  const auto marked = [](Gtk::Entry& field) {
    return field.get_style_context()->has_class("error");
  };
  // Shown with the bar, the custom fields stay hidden for a named profile.
  bar().show();
  EXPECT_FALSE(fields_shown());
  bar().Viewport.set_active_text("390 × 844");
  network.Throttle.set_active_text("慢速 4G");
  network.Offline.set_active(true);
  network.Blocked.set_text("*.png\n*://ads.example/*");
  network.Blocked.activate();
  EXPECT_EQ(Line(), "390 × 844 · 慢速 4G · 离线 · 拦截 2 条");
  const auto& told = ie().network_conditions;
  EXPECT_EQ(told.throttle, (Throttle{562, 1600, 750}));
  EXPECT_TRUE(told.offline);
  EXPECT_EQ(told.blocked, (std::vector<std::string>{"*.png", "*://ads.example/*"}));
  EXPECT_EQ(network.Blocked.get_text(), "*.png, *://ads.example/*");
  EXPECT_FALSE(fields_shown());

  // A link of the tester's own starts from the profile shown, and takes the fields on Enter.
  network.Throttle.set_active_text("自定义...");
  EXPECT_TRUE(fields_shown());
  EXPECT_EQ(network.Latency.get_text(), "562");
  EXPECT_EQ(told.throttle, (Throttle{562, 1600, 750}));
  network.Latency.set_text("300");
  network.Down.set_text("800");
  network.Up.set_text("0");
  network.Up.activate();
  EXPECT_EQ(told.throttle, (Throttle{300, 800, 0}));
  EXPECT_EQ(Line(), "390 × 844 · 限速 300 毫秒 ↓800 ↑不限 kbit/s · 离线 · 拦截 2 条");
  EXPECT_EQ(network.Throttle.get_active_text(), "自定义...");
  // A profile's values typed stay the tester's own: the fields do not go away under the typing.
  network.Latency.set_text("2000");
  network.Down.set_text("400");
  network.Up.set_text("400");
  network.Latency.activate();
  EXPECT_EQ(told.throttle, (Throttle{2000, 400, 400}));
  EXPECT_TRUE(fields_shown());
  EXPECT_EQ(Line(), "390 × 844 · 3G · 离线 · 拦截 2 条");

  // What does not read is kept as typed, marked, and not applied.
  network.Latency.set_text("60001");
  network.Up.set_text("-1");
  network.Down.activate();
  EXPECT_TRUE(marked(network.Latency));
  EXPECT_FALSE(marked(network.Down));
  EXPECT_TRUE(marked(network.Up));
  EXPECT_EQ(told.throttle, (Throttle{2000, 400, 400}));
  EXPECT_EQ(network.Latency.get_text(), "60001");
  network.Blocked.set_text("*.png, a b");
  network.Blocked.activate();
  EXPECT_TRUE(marked(network.Blocked));
  EXPECT_EQ(told.blocked.size(), 2u);
  EXPECT_EQ(network.Blocked.get_text(), "*.png, a b");

  // All off: the browser has the real network again, and the line names the device alone.
  network.Throttle.set_active_text("不限速");
  network.Offline.set_active(false);
  network.Blocked.set_text("");
  network.Blocked.activate();
  EXPECT_FALSE(fields_shown());
  EXPECT_FALSE(marked(network.Latency));
  EXPECT_FALSE(marked(network.Blocked));
  EXPECT_EQ(told, browser::NetworkConditions{});
  EXPECT_EQ(Line(), "390 × 844");
  EXPECT_EQ(factory_.Hidden().network_conditions, browser::NetworkConditions{});
  EXPECT_EQ(factory_.Hidden().calls, Calls{});
}

TEST_F(FWebDevice, AnOwnLinkWithNothingTypedChangesNothingUntilItIs) {
  auto& network = bar().Network;
  network.Throttle.set_active_text("自定义...");
  EXPECT_EQ(ie().network_conditions.throttle, std::nullopt);
  EXPECT_EQ(Line(), "");
  // The row stays while another setting changes.
  bar().ColorScheme.set_active_text("深色");
  EXPECT_EQ(network.Throttle.get_active_text(), "自定义...");
  network.Latency.set_text("100");
  network.Down.set_text("0");
  network.Up.set_text("50");
  network.Latency.activate();
  EXPECT_EQ(ie().network_conditions.throttle, (browser::Throttle{100, 0, 50}));
  EXPECT_EQ(Line(), "深色 · 限速 100 毫秒 ↓不限 ↑50 kbit/s");
}

TEST_F(FWebDevice, AViewportSizeHoldsTheViewCentredInABorderAndTheAreaScrolls) {
  Gtk::Widget& view = ie().Widget();
  const int area_width = window().ViewArea.get_allocated_width();
  bar().Viewport.set_active_text("390 × 844");
  test::DrainEvents();
  ASSERT_TRUE(test::WaitFor([&] { return view.get_allocated_width() == 390; }));
  EXPECT_EQ(view.get_allocated_height(), 844);
  EXPECT_TRUE(window().ViewScroller.get_mapped());
  EXPECT_TRUE(ie().held_at_size);
  // As far from the scroller's left edge as from its right.
  int x = 0;
  int y = 0;
  ASSERT_TRUE(view.translate_coordinates(window().ViewScroller, 0, 0, x, y));
  const int right = window().ViewScroller.get_allocated_width() - x - 390;
  EXPECT_LE(std::abs(x - right), 1) << x << " " << right;
  EXPECT_GT(x, 0);
  // Taller than the window: the area scrolls.
  const auto vertical = window().ViewScroller.get_vadjustment();
  EXPECT_GT(vertical->get_upper(), vertical->get_page_size());

  // A size of the tester's own, from the fields.
  bar().ViewportWidth.set_value(1500);
  bar().ViewportHeight.set_value(300);
  EXPECT_EQ(bar().Viewport.get_active_text(), "自定义大小");
  ASSERT_TRUE(test::WaitFor([&] { return view.get_allocated_width() == 1500; }));
  EXPECT_EQ(view.get_allocated_height(), 300);
  const auto horizontal = window().ViewScroller.get_hadjustment();
  EXPECT_GT(horizontal->get_upper(), horizontal->get_page_size());
  // A preset's size typed gives the preset.
  bar().ViewportWidth.set_value(1024);
  bar().ViewportHeight.set_value(768);
  EXPECT_EQ(bar().Viewport.get_active_text(), "1024 × 768");

  // Following the window again, the view fills the area.
  bar().Viewport.set_active_text("跟随窗口");
  ASSERT_TRUE(test::WaitFor([&] { return view.get_allocated_width() == area_width; }));
  EXPECT_EQ(view.get_parent(), &window().ViewArea);
  EXPECT_FALSE(window().ViewScroller.get_visible());
  EXPECT_FALSE(ie().held_at_size);
}

TEST(FWebDeviceStart, TheCommandLinesSettingsHoldForEverySessionWindow) {
  test::ScriptedBrowserFactory factory;
  command_line::StartOptions start;
  start.automation = true;
  start.emulation.viewport = emulation::Size{360, 800};
  start.emulation.user_agent = emulation::UserAgentPresets()[4].value;
  start.emulation.color_scheme = emulation::ColorScheme::Light;
  start.emulation.languages = {"de-DE"};
  start.emulation.time_zone = "Europe/Berlin";
  start.emulation.network.throttle = browser::Throttle{562, 1600, 750};
  start.emulation.network.offline = true;
  start.emulation.network.blocked = {"*.png", "https://cdn.example/lib.js"};
  MainWindows windows(Settings{}, factory, start);
  windows.OpenForSession();
  windows.OpenForSession();
  ASSERT_EQ(factory.Made(), 4u);
  for (const std::size_t visible : {0u, 2u}) {
    const auto& ie = factory.At(visible);
    EXPECT_EQ(ie.user_agent, start.emulation.user_agent) << visible;
    EXPECT_EQ(ie.color_scheme, Scheme::Light) << visible;
    EXPECT_EQ(ie.languages, start.emulation.languages) << visible;
    EXPECT_EQ(ie.network_conditions, start.emulation.network) << visible;
    EXPECT_EQ(factory.At(visible + 1).user_agent, "") << visible;
    EXPECT_EQ(factory.At(visible + 1).network_conditions, browser::NetworkConditions{}) << visible;
  }
  // The session's window shows them in its bar and its line, as the first does.
  auto* opened = dynamic_cast<TF_Web*>(factory.At(2).Widget().get_toplevel());
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened, &windows.First());
  for (TF_Web* window : {&windows.First(), opened}) {
    const auto& network = window->DeviceBar.Network;
    EXPECT_EQ(network.Throttle.get_active_text(), "慢速 4G");
    EXPECT_TRUE(network.Offline.get_active());
    EXPECT_EQ(network.Blocked.get_text(), "*.png, https://cdn.example/lib.js");
    EXPECT_EQ(window->EmulationLine.get_text(),
              "360 × 800 · Chrome（Android）· 浅色 · de-DE · Europe/Berlin · 慢速 4G · 离线 · "
              "拦截 2 条");
  }
  TF_Web& first = windows.First();
  EXPECT_EQ(first.Emulation(), start.emulation);
  EXPECT_EQ(first.DeviceBar.Viewport.get_active_text(), "360 × 800");
  EXPECT_EQ(first.DeviceBar.TimeZone.get_text(), "时区：Europe/Berlin（仅可在命令行中设置）");
}

}  // namespace

namespace {

TEST(FWebDeviceStart, ANetworkChangeInOneWindowIsShownInEveryWindowAndInTheNextOne) {
  test::ScriptedBrowserFactory factory;
  command_line::StartOptions start;
  start.automation = true;
  start.emulation.color_scheme = emulation::ColorScheme::Dark;
  start.emulation.network.offline = true;
  MainWindows windows(Settings{}, factory, start);
  windows.OpenForSession();
  windows.OpenForSession();
  auto* opened = dynamic_cast<TF_Web*>(factory.At(2).Widget().get_toplevel());
  ASSERT_NE(opened, nullptr);
  // The session's window's own settings stay its own; the network is the run's.
  opened->DeviceBar.ColorScheme.set_active_text("浅色");
  opened->DeviceBar.Network.Throttle.set_active_text("3G");
  browser::NetworkConditions expected;
  expected.throttle = browser::Throttle{2000, 400, 400};
  expected.offline = true;
  TF_Web& first = windows.First();
  EXPECT_EQ(first.Emulation().network, expected);
  EXPECT_EQ(first.DeviceBar.Network.Throttle.get_active_text(), "3G");
  EXPECT_EQ(first.EmulationLine.get_text(), "深色 · 3G · 离线");
  EXPECT_EQ(opened->EmulationLine.get_text(), "浅色 · 3G · 离线");
  EXPECT_EQ(factory.At(0).network_conditions, expected);
  EXPECT_EQ(factory.At(2).network_conditions, expected);
  // A window opened later starts with the run's network as it is now.
  windows.OpenForSession();
  ASSERT_EQ(factory.Made(), 6u);
  EXPECT_EQ(factory.At(4).network_conditions, expected);
  EXPECT_EQ(factory.At(4).color_scheme, browser::Browser::ColorScheme::Dark);
  for (const std::size_t hidden : {1u, 3u, 5u}) {
    EXPECT_EQ(factory.At(hidden).network_conditions, browser::NetworkConditions{}) << hidden;
  }
}

}  // namespace

// The start that the command line asks for, and the windows that a WebDriver session drives.
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "window/FWeb.h"
#include "window/MainWindows.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using command_line::Popups;
using command_line::StartOptions;

bool Navigated(const test::ScriptedBrowser& browser, const std::string& url) {
  return std::count(browser.calls.begin(), browser.calls.end(), "Navigate:" + url) == 1;
}

TEST(FWebStart, OptionsCheckTheMenuItemsAsTheUserWould) {
  struct Case {
    Popups popups;
    bool show_script_errors;
    bool n1, n2, n4;
  } const cases[] = {
      {Popups::ThisWindow, false, false, true, true},
      {Popups::Block, false, true, false, true},
      {Popups::Window, true, false, false, false},
  };
  for (const auto& c : cases) {
    test::ScriptedBrowserFactory factory;
    TF_Web window(Settings{}, factory);
    StartOptions start;
    start.popups = c.popups;
    start.show_script_errors = c.show_script_errors;
    window.ApplyStartOptions(start);
    const std::string name = std::to_string(static_cast<int>(c.popups));
    EXPECT_EQ(window.N1.get_active(), c.n1) << name;
    EXPECT_EQ(window.N2.get_active(), c.n2) << name;
    EXPECT_EQ(window.N4.get_active(), c.n4) << name;
    // N4's handler has told the browser, as a click on it would.
    const auto& calls = factory.Visible().calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Silent:0"), c.n4 ? 0 : 1) << name;
    // No address: the window stays on its blank page.
    EXPECT_TRUE(window.CbbUrl.Texts().empty()) << name;
    EXPECT_TRUE(Navigated(factory.Visible(), "about:blank")) << name;
    EXPECT_EQ(factory.Visible().calls.size(), c.n4 ? 1u : 2u) << name;
  }
}

TEST(FWebStart, TheAddressOpensAsIfTypedAndGoPressed) {
  test::ScriptedBrowserFactory factory;
  TF_Web window(Settings{}, factory);
  StartOptions start;
  start.address = "Example.org/Path";
  window.ApplyStartOptions(start);
  EXPECT_EQ(window.CbbUrl.get_entry()->get_text(), "Example.org/Path");
  EXPECT_EQ(window.CbbUrl.Texts(), std::vector<std::string>{"Example.org/Path"});
  // As typed: the browser fixes it up as it does every address from the box.
  EXPECT_TRUE(Navigated(factory.Visible(), "Example.org/Path"));
}

TEST(MainWindowsForASession, TheFirstWindowIsTheSessionsFirstAndLaterOnesAreNewMainWindows) {
  test::ScriptedBrowserFactory factory;
  StartOptions start;
  start.popups = Popups::Window;
  start.address = "a.test";
  MainWindows windows(Settings{}, factory, start);
  EXPECT_TRUE(Navigated(factory.Visible(), "a.test"));
  EXPECT_FALSE(windows.First().AutomationBar.get_visible());

  windows.SessionChanged(true);
  EXPECT_TRUE(windows.First().AutomationBar.get_visible());
  EXPECT_EQ(windows.OpenForSession(), windows.First().IE.get());
  EXPECT_EQ(factory.Made(), 2u);

  browser::Browser* second = windows.OpenForSession();
  ASSERT_EQ(factory.Made(), 4u);
  EXPECT_EQ(second, &factory.At(2));
  auto* window = dynamic_cast<TF_Web*>(second->Widget().get_toplevel());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->get_visible());
  EXPECT_TRUE(window->AutomationBar.get_visible());
  // The start's options, not its address: the session loads its own.
  EXPECT_FALSE(window->N2.get_active());
  EXPECT_FALSE(Navigated(factory.At(2), "a.test"));

  windows.SessionChanged(false);
  EXPECT_FALSE(windows.First().AutomationBar.get_visible());
  EXPECT_FALSE(window->AutomationBar.get_visible());

  // A closed window goes, with its browsers.
  window->close();
  EXPECT_TRUE(test::WaitFor([&] { return !factory.Alive(2) && !factory.Alive(3); }));
  EXPECT_TRUE(factory.Alive(0));
}

}  // namespace

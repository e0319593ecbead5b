// New windows, history command states and the status text of the WebKit layer.
#include "EngineFixture.h"

#include <glibmm/spawn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace enginetest {
namespace {

// The page opens a window as soon as it is parsed and shows what window.open gave.
constexpr const char* kOpener =
    "<title>opener</title><script>var w = window.open('/popup');"
    "document.title = w === null ? 'refused' : 'opened';</script>";
// Served as the document of /popup. Its title tells the tests that the new page has loaded,
// whether in another browser or in a window of the layer's own.
constexpr const char* kPopup = "<title>弹出窗口</title>popup";

// GTK lists hidden toplevels and ones with other type hints, such as menus and tooltips, too.
// Keeping only shown windows of the normal type lets a test compare the result before and after a
// load.
std::vector<Gtk::Window*> VisibleWindows() {
  std::vector<Gtk::Window*> windows;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible() && window->get_type_hint() == Gdk::WINDOW_TYPE_HINT_NORMAL) {
      windows.push_back(window);
    }
  }
  return windows;
}

class NewWindows : public EngineTest {
 public:
  NewWindows() {
    server.Page("/opener", kOpener);
    server.Page("/popup", kPopup);
  }
  // The opener's script writes the outcome of window.open into its title, so this is how a test
  // sees what the page was given: "refused" for null, "opened" for a window.
  std::string Title() { return Browser().Document()->AsHtmlDocument()->Title(); }
};

TEST_F(NewWindows, CancelGivesThePageNull) {
  int requests = 0;
  // Connected before the load, because the opener calls window.open while it is still being
  // parsed.
  Browser().NewWindow2.connect([&](browser::DispatchPtr&, bool& cancel) {
    ++requests;
    cancel = true;
  });
  const auto windows_before = VisibleWindows().size();
  LoadAndWait("/opener");
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(Title(), "refused");
  // The cancel comes before any fetch, so the server never sees the address.
  EXPECT_EQ(server.Requests("/popup"), 0);
  EXPECT_EQ(VisibleWindows().size(), windows_before);
}

TEST_F(NewWindows, AnotherBrowserTakesTheRequest) {
  HostedBrowser other(factory.Create(&Browser()));
  test::EventRecorder other_events(*other.browser, server.Url(""));
  // Setting the target hands the request to the other browser; cancel stays as it came.
  Browser().NewWindow2.connect(
      [&](browser::DispatchPtr& target, bool&) { target = other.browser->Application(); });
  LoadAndWait("/opener");
  // The opening page gets null here as well, although its address does load elsewhere.
  EXPECT_EQ(Title(), "refused");
  ASSERT_TRUE(test::WaitFor([&] { return other_events.Has("DocumentComplete top"); }))
      << test::Lines(other_events.Events());
  EXPECT_EQ(other_events.Events(),
            (std::vector<std::string>{"BeforeNavigate2 /popup", "DownloadBegin", "DownloadComplete",
                                      "DocumentComplete top"}));
  EXPECT_EQ(other.browser->Document()->AsHtmlDocument()->Title(), "弹出窗口");
}

TEST_F(NewWindows, UntakenRequestOpensAWindowOfTheLayer) {
  // The windows themselves are kept, not just their number, so that the new one can be told from
  // the old.
  const auto windows_before = VisibleWindows();
  LoadAndWait("/opener");
  EXPECT_EQ(Title(), "opened");
  Gtk::Window* popup = nullptr;
  ASSERT_TRUE(test::WaitFor([&] {
    for (Gtk::Window* window : VisibleWindows()) {
      if (std::ranges::find(windows_before, window) == windows_before.end()) popup = window;
    }
    // The window can be there before its page has set the title, so the wait needs both.
    return popup && popup->get_title() == "弹出窗口";
  })) << "no new window with the pop-up's title";
  EXPECT_EQ(server.Requests("/popup"), 1);

  // The page closes its window: the layer's window goes.
  ASSERT_EQ(Exec(Browser(), "w.close()"), std::nullopt);
  // Compared by count alone: popup may point to a destroyed window by now and must not be used.
  ASSERT_TRUE(test::WaitFor([&] { return VisibleWindows().size() == windows_before.size(); }));
}

using History = EngineTest;

TEST_F(History, CommandStatesFollowTheBackForwardList) {
  test::EventRecorder states(Browser(), "", test::EventRecorder::kCommandState);
  server.Page("/a", "<title>A</title>a");
  server.Page("/b", "<title>B</title>b");
  LoadAndWait("/a");
  LoadAndWait("/b");
  // /b is the last entry of the list, so there is nothing to go forward to.
  EXPECT_THROW(Browser().GoForward(), browser::Error);
  const int before = recorder.Count("DocumentComplete top");
  Browser().GoBack();
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DocumentComplete top") > before; }));
  // The first number is the command, 2 for back and 1 for forward; the second is 1 when it is
  // enabled. Each load reports both, changed or not: /b repeats "1 0".
  EXPECT_EQ(states.Events(), (std::vector<std::string>{
                                 "CommandStateChange 2 0", "CommandStateChange 1 0",  // /a
                                 "CommandStateChange 2 1", "CommandStateChange 1 0",  // /b
                                 "CommandStateChange 2 0", "CommandStateChange 1 1",  // back
                             }));
  // Back loads the page again, with its events, since no page is kept in a cache.
  EXPECT_EQ(recorder.Events().back(), "DocumentComplete top");
  EXPECT_EQ(recorder.Count("BeforeNavigate2 /a"), 2) << test::Lines(recorder.Events());
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "A");
}

TEST_F(History, TypedAddressesAreFixedUpAndHomeIsTheFactorysPage) {
  server.Page("/a", "<title>A</title>a");
  // Only blanks: nothing is loaded, and the event list below starts with /a.
  Browser().Navigate("  \t ");
  // The address without its scheme and with a space at each end, as a user might type it.
  const std::string typed = " " + server.Url("/a").substr(std::string("http://").size()) + " ";
  Browser().Navigate(typed);
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Has("DocumentComplete top"); }));
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Url(), server.Url("/a"));
  Browser().GoHome();
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DocumentComplete top") == 2; }));
  EXPECT_EQ(recorder.Events(), (std::vector<std::string>{
                                   "BeforeNavigate2 /a", "DownloadBegin", "DownloadComplete",
                                   "DocumentComplete top", "BeforeNavigate2 about:blank",
                                   "DownloadBegin", "DownloadComplete", "DocumentComplete top"}));
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Url(), "about:blank");
}

// Moves the real pointer, in screen coordinates, and returns once xdotool has finished. A failed
// assertion ends only this helper, not the calling test.
void MovePointer(int x, int y) {
  int status = 0;
  Glib::spawn_sync("",
                   std::vector<std::string>{"xdotool", "mousemove", "--sync", std::to_string(x),
                                            std::to_string(y)},
                   Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
  ASSERT_EQ(status, 0);
}

using StatusText = EngineTest;

TEST_F(StatusText, IsTheLinkUnderThePointerAndEmptyOffIt) {
  test::EventRecorder status(Browser(), server.Url(""), test::EventRecorder::kStatus);
  server.Page("/links",
              "<title>L</title><body style='margin:0'><a href='/target' style='display:block;"
              "width:300px;height:200px'>link</a></body>");
  LoadAndWait("/links");
  // Starts off the link, so that the next move enters it. The link covers 300 by 200 pixels from
  // the page's corner, so the points fit only while the view lies near the screen's origin.
  MovePointer(600, 500);
  MovePointer(100, 100);
  ASSERT_TRUE(test::WaitFor([&] { return status.Has("StatusTextChange /target"); }))
      << test::Lines(status.Events());
  MovePointer(150, 120);  // still over the link: no change
  MovePointer(600, 500);
  ASSERT_TRUE(test::WaitFor([&] { return status.Has("StatusTextChange "); }))
      << test::Lines(status.Events());
  // The exact list also shows that the first move, off the link, reported nothing.
  EXPECT_EQ(status.Events(),
            (std::vector<std::string>{"StatusTextChange /target", "StatusTextChange "}));
}

}  // namespace
}  // namespace enginetest

// A tester's instruments over the real engine: the reload past the cache, the web inspector
// docked below the page, and the picture of the whole page.
#include "EngineFixture.h"
#include "support/Png.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace enginetest {
namespace {

// Adds two helpers to the engine fixture: one reads numbers out of the page, the other reloads it
// and waits for the load to complete. The tests judge the instruments by what can be seen from
// outside, such as request headers, the page's height, menu items and the pixels of saved files.
class Instruments : public EngineTest {
 public:
  // A number that the page works out: thrown, it comes back in the engine's message.
  int PageNumber(const std::string& expression) {
    // Only the digits at the end of the message are read: in "Error: 800" the last other character
    // is at 6, so the text from 7 on gives 800. A message of digits alone works too, as npos + 1
    // is 0. The expression must give a whole number that is not negative; -1 stands for no error
    // or no digits.
    const auto error = Exec(Browser(), "throw String(" + expression + ")");
    if (!error) return -1;
    const auto digits = error->find_last_not_of("0123456789");
    return digits + 1 < error->size() ? std::stoi(error->substr(digits + 1)) : -1;
  }
  bool Reload(void (browser::Browser::*reload)()) {
    // The recorder still holds the completions of earlier loads, so the wait is for one more than
    // before, not for the event's mere presence.
    const int before = recorder.Count("DocumentComplete top");
    (Browser().*reload)();
    return test::WaitFor([&] { return recorder.Count("DocumentComplete top") > before; });
  }
};

TEST_F(Instruments, ARefreshPastTheCacheAsksTheServersAnew) {
  std::vector<test::Request> requests;
  server.Handle("/page", [&](const test::Request& request) {
    requests.push_back(request);
    test::Response response;
    response.body = "<title>P</title><img src=\"/pic.png\">";
    return response;
  });
  server.Handle("/pic.png", [&](const test::Request& request) {
    requests.push_back(request);
    test::Response response;
    response.content_type = "image/png";
    response.body = "not really a picture";
    // Kept, and asked about again before it is used.
    response.headers = {{"Cache-Control", "max-age=0"}, {"ETag", "\"v1\""}};
    return response;
  });
  LoadAndWait("/page");
  // Forgets the first load, which had nothing cached to ask about.
  requests.clear();
  ASSERT_TRUE(Reload(&browser::Browser::Refresh));
  // A plain reload asks whether the picture it holds has changed.
  ASSERT_TRUE(test::WaitFor([&] {
    return std::ranges::any_of(requests, [](const auto& r) { return r.path == "/pic.png"; });
  }));
  for (const auto& request : requests) {
    EXPECT_EQ(request.cache_control.find("no-cache"), std::string::npos) << request.path;
    if (request.path == "/pic.png") {
      // Conditional means that the browser offered the copy it holds for comparison, which the
      // ETag and max-age=0 above bring about.
      EXPECT_TRUE(request.conditional);
    }
  }
  requests.clear();
  ASSERT_TRUE(Reload(&browser::Browser::RefreshBypassingCache));
  // The page and its picture are both awaited, as the loop below would pass unnoticed on an empty
  // list.
  ASSERT_TRUE(test::WaitFor([&] { return requests.size() >= 2; }));
  for (const auto& request : requests) {
    EXPECT_NE(request.cache_control.find("no-cache"), std::string::npos) << request.path;
    EXPECT_FALSE(request.conditional) << request.path;
  }
}

TEST_F(Instruments, TheInspectorDocksBelowThePageAndClosingGivesTheHeightBack) {
  server.Page("/h", "<title>H</title>");
  LoadAndWait("/h");
  const int full = PageNumber("innerHeight");
  // Also stops the test when the height could not be read, which gives -1.
  ASSERT_GT(full, 100);

  Browser().ShowInspector(true);
  ASSERT_TRUE(test::WaitFor([&] { return Browser().InspectorShown(); }, 30s));
  EXPECT_TRUE(test::WaitFor(
      [&] {
        const int height = PageNumber("innerHeight");
        // The first comparison keeps a failed read, -1, from passing for a smaller page.
        return height > 0 && height < full;
      },
      30s))
      << "the page kept its height: the inspector is not docked below it";

  Browser().ShowInspector(false);
  EXPECT_TRUE(test::WaitFor([&] { return !Browser().InspectorShown(); }));
  EXPECT_TRUE(test::WaitFor([&] { return PageNumber("innerHeight") == full; }));

  // Nobody is before the hidden browser: it has no inspector to show.
  auto hidden = factory.Create(&Browser());
  // Must come before the inspector is asked for, since it is what marks this browser as having
  // nobody before it.
  hidden->SetAttended(false);
  hidden->ShowInspector(true);
  // Lets pending events run, so that an inspector opened by them would be noticed by the check
  // below.
  test::DrainEvents();
  EXPECT_FALSE(hidden->InspectorShown());
}

TEST_F(Instruments, ThePictureOfAPageHoldsTheWholeDocument) {
  server.Page("/tall",
              "<title>T</title><body style=\"margin:0\"><div style=\"height:5000px;"
              "background:linear-gradient(red,blue)\"></div></body>");
  LoadAndWait("/tall");
  // The process id keeps test runs going on at the same time from writing to each other's file.
  const std::string path =
      std::filesystem::path(g_get_tmp_dir()) / ("keshie-tall-" + std::to_string(getpid()) + ".png");
  // The outer optional is empty until the callback has run; the inner one is then empty on success
  // or holds the reason for the failure.
  std::optional<std::optional<std::string>> outcome;
  Browser().SavePagePicture(path,
                            [&](const std::optional<std::string>& error) { outcome = error; });
  ASSERT_TRUE(test::WaitFor([&] { return outcome.has_value(); }, 30s));
  EXPECT_EQ(*outcome, std::nullopt);
  const auto [width, height] = test::PngSize(path);
  // The div's 5000 px and no margin make up the document's height. The width depends on the view,
  // so it only gets a lower bound.
  EXPECT_EQ(height, 5000u);
  EXPECT_GT(width, 700u);
  std::filesystem::remove(path);

  // A folder that is not there: the reason comes back.
  outcome.reset();
  Browser().SavePagePicture("/nonexistent/folder/x.png",
                            [&](const std::optional<std::string>& error) { outcome = error; });
  ASSERT_TRUE(test::WaitFor([&] { return outcome.has_value(); }, 30s));
  EXPECT_NE(*outcome, std::nullopt);
}

// The items of a menu shown in any window: a menu's items, or a popover's buttons, found in
// every widget a window holds, its popovers included.
struct MenuItemFound {
  std::string label;
  // Not owned, and good only while the menu is up; ShownMenuItems is called afresh for each menu.
  GtkWidget* widget;
};

// Walks the widget tree depth first. A widget that is not mapped is left out with everything below
// it, so an empty result means that no menu is showing, which the tests use to wait for a menu to
// open or close.
void CollectItems(GtkWidget* widget, std::vector<MenuItemFound>& items) {
  if (!gtk_widget_get_mapped(widget)) return;
  if (GTK_IS_MENU_ITEM(widget)) {
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
    items.push_back({label ? label : "", widget});
  } else if (g_str_equal(G_OBJECT_TYPE_NAME(widget), "GtkModelButton")) {
    // g_object_get hands out a copy of the string, which has to be freed here.
    char* text = nullptr;
    g_object_get(widget, "text", &text, nullptr);
    items.push_back({text ? text : "", widget});
    g_free(text);
  }
  if (GTK_IS_CONTAINER(widget)) {
    // Unlike gtk_container_foreach, this also visits internal children. The C callback cannot
    // capture, so the list travels as its data pointer.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer found) {
          CollectItems(child, *static_cast<std::vector<MenuItemFound>*>(found));
        },
        &items);
  }
}

std::vector<MenuItemFound> ShownMenuItems() {
  std::vector<MenuItemFound> items;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at; at = at->next) CollectItems(GTK_WIDGET(at->data), items);
  // Frees the list alone; the windows in it belong to GTK.
  g_list_free(windows);
  return items;
}

// True only when xdotool could be started and exited with 0. The call blocks, so our main loop
// handles the resulting click or key only in the wait that follows.
bool Xdotool(const std::string& arguments) {
  gint status = 0;
  const std::string command = "xdotool " + arguments;
  return g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) &&
         g_spawn_check_wait_status(status, nullptr);
}

// Goes through the real context menu once for each item, opening it with a right click and closing
// it again before the next, and counts the signal each item raises.
TEST_F(Instruments,
       ThePagesContextMenuInspectsTakesThePicturesAndAsksForTheBarTheCookiesAndTheConsole) {
  server.Page("/m", "<title>M</title><p>text</p>");
  LoadAndWait("/m");
  int pictures = 0;
  int device_bars = 0;
  int cookies = 0;
  int console_logs = 0;
  int element_pictures = 0;
  Browser().ElementPictureAsked.connect([&] { ++element_pictures; });
  Browser().PagePictureAsked.connect([&] { ++pictures; });
  Browser().DeviceBarAsked.connect([&] { ++device_bars; });
  Browser().CookiesAsked.connect([&] { ++cookies; });
  Browser().ConsoleLogAsked.connect([&] { ++console_logs; });
  struct Case {
    const char* label;
    // A reference to the counter, not its value, so that the table sees increments made after it
    // was built.
    const int& raised;
  } const cases[] = {{"保存整页截图...", pictures},
                     {"模拟设备", device_bars},
                     {"Cookie 与存储", cookies},
                     {"保存控制台日志...", console_logs},
                     {"保存元素截图...", element_pictures}};
  int x = 400;
  for (const auto& c : cases) {
    // Somewhere new each time: xdotool's --sync waits for the pointer to move.
    x += 20;
    ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(x) + " 300 click 3"));
    ASSERT_TRUE(test::WaitFor([] { return !ShownMenuItems().empty(); }));
    std::vector<std::string> labels;
    GtkWidget* item = nullptr;
    for (const auto& [label, widget] : ShownMenuItems()) {
      labels.push_back(label);
      // The widget is looked up in the menu now open; one from an earlier round may be gone.
      if (label == c.label) item = widget;
    }
    const auto has = [&](const std::string& label) {
      return std::ranges::find(labels, label) != labels.end();
    };
    // A menu item's label can keep the underscore that marks its access key, so both spellings are
    // accepted.
    EXPECT_TRUE(has("Inspect _Element") || has("Inspect Element"))
        << testing::PrintToString(labels);
    EXPECT_TRUE(has("保存网络日志(HAR)...") && has("保存网络日志(含响应内容)..."))
        << testing::PrintToString(labels);
    ASSERT_TRUE(item) << c.label << testing::PrintToString(labels);
    // CollectItems finds menu items and popover buttons alike, and the two kinds are activated by
    // different calls.
    if (GTK_IS_MENU_ITEM(item)) {
      gtk_menu_item_activate(GTK_MENU_ITEM(item));
    } else {
      gtk_button_clicked(GTK_BUTTON(item));
    }
    EXPECT_TRUE(test::WaitFor([&] { return c.raised == 1; })) << c.label;
    // Chosen from here rather than clicked, the item may leave its menu up.
    if (!ShownMenuItems().empty()) {
      ASSERT_TRUE(Xdotool("key Escape"));
    }
    ASSERT_TRUE(test::WaitFor([] { return ShownMenuItems().empty(); })) << c.label;
  }
  // Each counter was 1 right after its own item was chosen; a sum of 5 shows that no later item
  // raised it again.
  EXPECT_EQ(pictures + device_bars + cookies + console_logs + element_pictures, 5);
}

// The element under the pointer, whole, though most of it is below the view: cut out of the
// picture of the whole document.
TEST_F(Instruments, TheElementPictureHoldsTheWholeElement) {
  // The first div is 899 px plus a 1 px border, 900 in all, and spans x from 250 to 550, so a
  // click at 400 falls inside it. The green one starts right below, so a cut that is too low would
  // show green.
  server.Page("/tall",
              "<style>body { margin: 0 } div { position: absolute; left: 250px; width: 300px }"
              "</style><div style='top: 0; height: 899px; background: rgb(255, 0, 0);"
              "border-bottom: 1px solid rgb(0, 0, 255)'></div>"
              "<div style='top: 900px; height: 400px; background: rgb(0, 255, 0)'></div>");
  LoadAndWait("/tall");
  const int view_height = Browser().Widget().get_allocated_height();
  // The element has to reach below the view, or the test would not prove that the part out of
  // sight is included.
  ASSERT_LT(view_height, 900);
  int asked = 0;
  Browser().ElementPictureAsked.connect([&] { ++asked; });
  ASSERT_TRUE(Xdotool("mousemove --sync 400 300 click 3"));
  ASSERT_TRUE(test::WaitFor([] { return !ShownMenuItems().empty(); }));
  GtkWidget* item = nullptr;
  for (const auto& [label, widget] : ShownMenuItems()) {
    if (label == "保存元素截图...") item = widget;
  }
  ASSERT_TRUE(item && GTK_IS_MENU_ITEM(item));
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  ASSERT_TRUE(test::WaitFor([&] { return asked == 1; }));
  if (!ShownMenuItems().empty()) {
    ASSERT_TRUE(Xdotool("key Escape"));
  }

  const std::string path = (std::filesystem::temp_directory_path() /
                            ("keshie-element-" + std::to_string(getpid()) + ".png"))
                               .string();
  std::optional<std::optional<std::string>> outcome;
  // No element is passed: the one that lay under the right click is saved.
  Browser().SaveElementPicture(path,
                               [&](const std::optional<std::string>& error) { outcome = error; });
  ASSERT_TRUE(test::WaitFor([&] { return outcome.has_value(); }));
  ASSERT_EQ(*outcome, std::nullopt);
  EXPECT_EQ(test::PngSize(path), (std::pair<std::uint32_t, std::uint32_t>{300, 900}));
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  ASSERT_TRUE(picture);
  const auto pixel = [&](int x, int y) {
    // Rows lie rowstride bytes apart, which can be more than width times channels because of
    // padding, so the offset must not be worked out from the width.
    const guchar* at = gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                       x * gdk_pixbuf_get_n_channels(picture);
    return std::to_string(at[0]) + "," + std::to_string(at[1]) + "," + std::to_string(at[2]);
  };
  // Its first rows and its last, its own border's colour, and nothing of the page beside it.
  EXPECT_EQ(pixel(0, 0), "255,0,0");
  // A row that was below the view when the menu was opened.
  EXPECT_EQ(pixel(299, view_height + 10), "255,0,0");
  // Row 899 is the last of 900 and holds the border; blue at both x = 0 and x = 299 shows that the
  // cut is exact at the left, right and bottom edges.
  EXPECT_EQ(pixel(0, 899), "0,0,255");
  EXPECT_EQ(pixel(299, 899), "0,0,255");
  // The pixels belong to the picture, so the lambda above must not be called after this.
  g_object_unref(picture);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace enginetest

// The main window's layout with real widgets: bars, boxes that stretch with their bars, the
// command bar's rows in a narrow window, the status panels, access keys, the options menu and
// what assistive tools are told, driven by real pointer and keys (xdotool).
#include "support/Accessible.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/StartPlace.h"
#include "window/FWeb.h"
#include "window/FWelcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

// From gdk/gdkx.h, whose X11 macros would clash with the test framework's names.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

struct Box {
  int x, y, width, height;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << box.x << "," << box.y << " " << box.width << "x" << box.height;
}

// Where `widget` lies in `within`'s coordinates.
Box Place(Gtk::Widget& widget, Gtk::Widget& within) {
  int x = -1;
  int y = -1;
  widget.translate_coordinates(within, 0, 0, x, y);
  return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
}

void Xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

bool AnyMenuShown() {
  for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
    if (top->get_mapped() && dynamic_cast<Gtk::Menu*>(top->get_child())) return true;
  }
  return false;
}

class FWebLayout : public testing::Test {
 protected:
  void SetUp() override {
    test::ClearMessageBoxes();
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    // No window manager here: the client area is set directly, not through maximising.
    window_->unmaximize();
    Resize(792, 566);
  }

  void TearDown() override {
    window_->PopupMenu1.popdown();
    EXPECT_TRUE(test::MessageBoxes().empty());
  }

  void Resize(int width, int height) {
    window_->resize(width, height);
    window_->show();
    ASSERT_TRUE(test::WaitFor([&] {
      return window_->get_allocated_width() == width && window_->get_allocated_height() == height;
    })) << window_->get_allocated_width()
        << "x" << window_->get_allocated_height();
    test::DrainEvents();
  }

  // Gives the window the keyboard, for access keys.
  void Focus() {
    const auto xid = gdk_x11_window_get_xid(window_->get_window()->gobj());
    Xdotool("windowfocus --sync " + std::to_string(xid));
    ASSERT_TRUE(test::WaitFor([&] { return window_->has_toplevel_focus(); }));
  }

  // Moves the pointer to the middle of `widget`, in screen coordinates.
  void PointAt(Gtk::Widget& widget) {
    int x = 0;
    int y = 0;
    widget.get_toplevel()->get_window()->get_origin(x, y);
    const Box box = Place(widget, *widget.get_toplevel());
    Xdotool("mousemove --sync " + std::to_string(x + box.x + box.width / 2) + " " +
            std::to_string(y + box.y + box.height / 2));
  }

  // The visible browser's calls, once `marker` has arrived: everything sent before it has
  // been handled by then.
  std::vector<std::string> CallsUpTo(const std::string& marker) {
    auto& calls = factory_.Visible().calls;
    EXPECT_TRUE(test::WaitFor([&] { return std::ranges::count(calls, marker) > 0; })) << marker;
    return calls;
  }

  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebLayout, DesignedSizePlacesEveryBar) {
  TF_Web& w = *window_;
  // The boxes take their widths in the layout pass after the bars'.
  EXPECT_TRUE(test::WaitFor([&] {
    return w.CbbUrl.get_allocated_width() == w.ToolBar2.get_allocated_width() -
                                                 w.Label1.get_allocated_width() -
                                                 w.BtnGo.get_allocated_width() &&
           w.CbbJs.get_allocated_width() == w.ToolBar3.get_allocated_width() -
                                                w.Label3.get_allocated_width() -
                                                w.BtnExec.get_allocated_width();
  })) << "the boxes did not fill their bars";
  EXPECT_EQ(Place(w.Panel1, w), (Box{0, 0, 792, 84}));
  EXPECT_EQ(Place(w.CoolBar1, w), (Box{1, 1, 790, 82}));
  EXPECT_EQ(Place(w.ToolBar1, w.CoolBar1), (Box{9, 0, 773, 24}));
  EXPECT_EQ(Place(w.ToolBar2, w.CoolBar1), (Box{9, 26, 773, 25}));
  EXPECT_EQ(Place(w.ToolBar3, w.CoolBar1), (Box{9, 53, 773, 25}));
  EXPECT_EQ(Place(w.IE->Widget(), w), (Box{0, 84, 792, 463}));
  EXPECT_EQ(Place(w.StatusBar1, w), (Box{0, 547, 792, 19}));

  const std::pair<Gtk::Widget*, int> buttons[] = {
      {&w.BtnBack, 0},   {&w.BtnFward, 81}, {&w.BtnStop, 162}, {&w.BtnRef, 243},
      {&w.BtnMain, 324}, {&w.BtnCfg, 413},  {&w.BtnWlc, 494}};
  for (auto [button, left] : buttons) {
    const Box box = Place(*button, w.ToolBar1);
    EXPECT_EQ(box.x, left) << button->get_name();
    EXPECT_EQ(box.width, 81) << button->get_name();
    EXPECT_EQ(box.height, 22) << button->get_name();
  }
  EXPECT_EQ(w.CbbUrl.get_allocated_width(), 653);
  EXPECT_EQ(w.CbbJs.get_allocated_width(), 653);
  EXPECT_EQ(w.Label1.get_allocated_width(), 39);
  EXPECT_EQ(Place(w.BtnGo, w.ToolBar2).x, 692);

  // Every button shows its picture beside its caption, with the access letter marked.
  for (Gtk::Button* button : {&w.BtnBack, &w.BtnFward, &w.BtnStop, &w.BtnRef, &w.BtnMain, &w.BtnCfg,
                              &w.BtnWlc, &w.BtnGo, &w.BtnExec}) {
    auto* image = dynamic_cast<Gtk::Image*>(button->get_image());
    ASSERT_NE(image, nullptr) << button->get_name();
    ASSERT_TRUE(image->get_pixbuf()) << button->get_name();
    EXPECT_EQ(image->get_pixbuf()->get_width(), 16);
    EXPECT_TRUE(image->get_pixbuf()->get_has_alpha());
    EXPECT_TRUE(image->get_mapped()) << button->get_name();
    EXPECT_TRUE(button->get_use_underline()) << button->get_name();
  }
  EXPECT_TRUE(w.get_mnemonics_visible());
}

TEST_F(FWebLayout, BoxesAndPanelsFollowEveryWidth) {
  TF_Web& w = *window_;
  struct Row {
    Gtk::Box& bar;
    Gtk::Widget& label;
    Gtk::Widget& box;
    Gtk::Widget& button;
  };
  const Row rows[] = {Row{w.ToolBar2, w.Label1, w.CbbUrl, w.BtnGo},
                      Row{w.ToolBar3, w.Label3, w.CbbJs, w.BtnExec}};
  for (int width : {1000, 700, 1240, 792}) {
    Resize(width, 566);
    // The boxes take their new widths in the layout pass after the bars'.
    EXPECT_TRUE(test::WaitFor([&] {
      return std::ranges::all_of(rows, [](const Row& row) {
        return row.box.get_allocated_width() == row.bar.get_allocated_width() -
                                                    row.label.get_allocated_width() -
                                                    row.button.get_allocated_width();
      });
    })) << "the boxes did not fill their bars at "
        << width;
    for (const Row& row : rows) {
      const Box label = Place(row.label, row.bar);
      const Box box = Place(row.box, row.bar);
      const Box button = Place(row.button, row.bar);
      const int bar = row.bar.get_allocated_width();
      EXPECT_EQ(bar, width - 19) << row.bar.get_name();
      EXPECT_EQ(label.x, 0);
      EXPECT_EQ(box.x, label.width) << row.box.get_name() << " at " << width;
      EXPECT_EQ(box.width, bar - label.width - button.width) << row.box.get_name();
      EXPECT_EQ(button.x, box.x + box.width) << row.button.get_name();
      EXPECT_EQ(button.x + button.width, bar) << row.button.get_name();
    }
    constexpr int kRightEdges[] = {70, 175, 235, 335};
    int right = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const Box panel = Place(w.StatusBar1.PanelFrame(i), w.StatusBar1);
      EXPECT_EQ(panel.x, right);
      right = panel.x + panel.width;
      EXPECT_EQ(right, kRightEdges[i]) << "panel " << i << " at " << width;
    }
    const Box link = Place(w.StatusBar1.PanelFrame(TF_Web::LinkPanel), w.StatusBar1);
    EXPECT_EQ(link.x, 335);
    EXPECT_EQ(link.x + link.width, width) << "at " << width;
    EXPECT_EQ(Place(w.IE->Widget(), w).height, 566 - 84 - 19);
  }
}

// A text longer than its panel is cut at the panel's end: no panel, and not the window, grows.
TEST_F(FWebLayout, LongPanelTextsKeepThePanelsAndTheWindow) {
  TF_Web& w = *window_;
  const std::string long_text = "http://a.test/" + std::string(400, 'x') + "?状态=很长";
  for (std::size_t i = 0; i < w.StatusBar1.PanelCount(); ++i) {
    w.StatusBar1.Panel(i).set_text(long_text);
  }
  bool drawn = false;
  auto draws = w.StatusBar1.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) { return drawn = true, false; }, false);
  EXPECT_TRUE(test::WaitFor([&] { return drawn; }));
  // The handler must not outlive `drawn`: the window is drawn again after this test.
  draws.disconnect();
  test::DrainEvents();
  constexpr int kRightEdges[] = {70, 175, 235, 335, 792};
  for (std::size_t i = 0; i < w.StatusBar1.PanelCount(); ++i) {
    const Box panel = Place(w.StatusBar1.PanelFrame(i), w.StatusBar1);
    EXPECT_EQ(panel.x + panel.width, kRightEdges[i]) << "panel " << i;
    EXPECT_EQ(w.StatusBar1.Panel(i).get_text(), long_text);
  }
  EXPECT_EQ(w.get_width(), 792);
  EXPECT_EQ(Place(w.StatusBar1, w), (Box{0, 547, 792, 19}));
}

// Narrower than the command bar's buttons in one row: they run on in a further row, each one
// whole, shown and working; the cool bar grows by the rows, the view takes the rest, and the
// boxes keep their rule.
TEST_F(FWebLayout, NarrowWindowWrapsTheCommandBar) {
  TF_Web& w = *window_;
  int minimum = 0;
  int natural = 0;
  w.get_preferred_width(minimum, natural);
  // The status bar's fixed panels hold it now, no longer the command bar's row.
  EXPECT_LE(minimum, 400);
  Resize(400, 566);

  Gtk::Button* const buttons[] = {&w.BtnBack, &w.BtnFward, &w.BtnStop, &w.BtnRef,
                                  &w.BtnMain, &w.BtnCfg,   &w.BtnWlc};
  const Box panel = Place(w.Panel1, w);
  std::set<int> rows;
  for (Gtk::Button* button : buttons) {
    const Box box = Place(*button, w);
    EXPECT_TRUE(button->get_mapped()) << button->get_name();
    EXPECT_EQ(box.width, 81) << button->get_name();
    EXPECT_EQ(box.height, 22) << button->get_name();
    EXPECT_GE(box.x, 0) << button->get_name();
    EXPECT_LE(box.x + box.width, 400) << button->get_name();
    EXPECT_GE(box.y, panel.y) << button->get_name();
    EXPECT_LE(box.y + box.height, panel.y + panel.height) << button->get_name();
    rows.insert(box.y);
  }
  EXPECT_GE(rows.size(), 2u);
  const int grown = 24 * static_cast<int>(rows.size() - 1);
  EXPECT_EQ(Place(w.ToolBar1, w.CoolBar1).height, 24 + grown);
  EXPECT_EQ(panel, (Box{0, 0, 400, 84 + grown}));
  EXPECT_EQ(Place(w.IE->Widget(), w), (Box{0, 84 + grown, 400, 566 - 84 - grown - 19}));
  EXPECT_EQ(Place(w.StatusBar1, w), (Box{0, 547, 400, 19}));

  const std::tuple<Gtk::Box*, Gtk::Widget*, Gtk::Widget*, Gtk::Widget*> box_rows[] = {
      {&w.ToolBar2, &w.Label1, &w.CbbUrl, &w.BtnGo},
      {&w.ToolBar3, &w.Label3, &w.CbbJs, &w.BtnExec}};
  for (auto [bar, label, box, button] : box_rows) {
    const int rest =
        bar->get_allocated_width() - label->get_allocated_width() - button->get_allocated_width();
    EXPECT_EQ(bar->get_allocated_width(), 400 - 19) << bar->get_name();
    EXPECT_TRUE(test::WaitFor([&] { return box->get_allocated_width() == rest; }))
        << box->get_name() << " " << box->get_allocated_width() << " for " << rest;
    EXPECT_EQ(Place(*button, *bar).x + button->get_allocated_width(), bar->get_allocated_width());
  }

  // A real click on each button reaches its handler.
  const std::pair<Gtk::Button*, const char*> commands[] = {{&w.BtnBack, "GoBack"},
                                                           {&w.BtnFward, "GoForward"},
                                                           {&w.BtnStop, "Stop"},
                                                           {&w.BtnRef, "Refresh"},
                                                           {&w.BtnMain, "GoHome"}};
  for (auto [button, call] : commands) {
    button->set_sensitive(true);
    factory_.Visible().calls.clear();
    PointAt(*button);
    Xdotool("click 1");
    EXPECT_EQ(CallsUpTo(call), std::vector<std::string>{call}) << button->get_name();
  }
  PointAt(w.BtnCfg);
  Xdotool("click 1");
  EXPECT_TRUE(test::WaitFor([&] { return w.PopupMenu1.get_mapped(); }));
  w.PopupMenu1.popdown();
  ASSERT_TRUE(test::WaitFor([&] { return !w.PopupMenu1.get_mapped(); }));
  PointAt(w.BtnWlc);
  Xdotool("click 1");
  EXPECT_TRUE(test::WaitFor([] { return F_Welcome && F_Welcome->get_mapped(); }));
  F_Welcome.reset();
}

// Assistive tools are told where the view area is and whether it shows, as they are told of a
// button: the view's place, not the window's, and nothing shown while the window is hidden.
TEST_F(FWebLayout, AssistiveToolsSeeTheViewAsItIs) {
  TF_Web& w = *window_;
  const std::pair<const char*, Gtk::Widget*> controls[] = {{"IE", &w.IE->Widget()},
                                                           {"BtnBack", &w.BtnBack}};
  for (int width : {792, 400}) {
    Resize(width, 566);
    for (auto [id, widget] : controls) {
      ASSERT_TRUE(widget->get_mapped()) << id;
      EXPECT_EQ(test::ViewOf(w, id), test::ExpectedView(*widget)) << id << " at " << width;
    }
  }
  w.hide();
  ASSERT_TRUE(test::WaitFor([&] { return !w.get_mapped(); }));
  for (auto [id, widget] : controls) {
    EXPECT_FALSE(test::ViewOf(w, id).showing) << id;
  }
}

// A bar that changes size on its own takes its box with it and leaves the other row as it was.
TEST_F(FWebLayout, OneBarsResizeMovesOnlyItsBox) {
  TF_Web& w = *window_;
  for (auto [bar, box, other] :
       {std::tuple{&w.ToolBar3, &w.CbbJs, &w.CbbUrl}, {&w.ToolBar2, &w.CbbUrl, &w.CbbJs}}) {
    const int margin = bar->get_margin_end();
    bar->set_margin_end(margin + 40);
    EXPECT_TRUE(test::WaitFor([&] { return box->get_allocated_width() == 613; }))
        << box->get_name() << " " << box->get_allocated_width();
    EXPECT_EQ(other->get_allocated_width(), 653) << other->get_name();
    bar->set_margin_end(margin);
    EXPECT_TRUE(test::WaitFor([&] { return box->get_allocated_width() == 653; }));
  }
}

// Alt with a button's letter clicks it only while it is enabled; the key of a disabled one runs
// nothing. Alt+G with an address typed is the marker that the keys before it were handled.
TEST_F(FWebLayout, AccessKeysClickOnlyEnabledButtons) {
  TF_Web& w = *window_;
  w.CbbUrl.get_entry()->set_text("marker.test");
  Focus();
  struct Key {
    const char* letter;
    Gtk::Button& button;
    const char* call;
  };
  for (Key key : {Key{"s", w.BtnStop, "Stop"}, Key{"b", w.BtnBack, "GoBack"},
                  Key{"f", w.BtnFward, "GoForward"}, Key{"r", w.BtnRef, "Refresh"},
                  Key{"m", w.BtnMain, "GoHome"}}) {
    auto& calls = factory_.Visible().calls;
    calls.clear();
    key.button.set_sensitive(false);
    Xdotool(std::string("key --clearmodifiers alt+") + key.letter);
    Xdotool("key --clearmodifiers alt+g");
    CallsUpTo("Navigate:marker.test");
    EXPECT_EQ(std::ranges::count(calls, key.call), 0)
        << "Alt+" << key.letter << " disabled: " << testing::PrintToString(calls);

    // A button clicks a moment after its key; a further key at once would cut the click off.
    calls.clear();
    key.button.set_sensitive(true);
    Xdotool(std::string("key --clearmodifiers alt+") + key.letter);
    EXPECT_EQ(CallsUpTo(key.call), std::vector<std::string>{key.call}) << "Alt+" << key.letter;
  }
}

// Shift held with a click on Refresh reloads past the cache.
TEST_F(FWebLayout, ShiftWithAClickOnRefreshReloadsPastTheCache) {
  auto& calls = factory_.Visible().calls;
  PointAt(window_->BtnRef);
  calls.clear();
  Xdotool("click 1");
  CallsUpTo("Refresh");
  calls.clear();
  Xdotool("keydown shift click 1 keyup shift");
  EXPECT_EQ(CallsUpTo("RefreshBypassingCache"), std::vector<std::string>{"RefreshBypassingCache"});
}

TEST_F(FWebLayout, AltCOpensTheOptionsMenuAtThePointer) {
  Focus();
  // Far from the bars: in the lower right of the page area.
  int x = 0;
  int y = 0;
  window_->get_window()->get_origin(x, y);
  x += 600;
  y += 400;
  Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
  Xdotool("key --clearmodifiers alt+c");
  ASSERT_TRUE(test::WaitFor([&] { return window_->PopupMenu1.get_mapped(); }));
  int menu_x = 0;
  int menu_y = 0;
  window_->PopupMenu1.get_toplevel()->get_window()->get_origin(menu_x, menu_y);
  EXPECT_LE(std::abs(menu_x - x), 1) << menu_x << " for " << x;
  EXPECT_LE(std::abs(menu_y - y), 1) << menu_y << " for " << y;
}

TEST_F(FWebLayout, RightClickOpensNoMenuOfTheWindow) {
  TF_Web& w = *window_;
  for (Gtk::Widget* place :
       {static_cast<Gtk::Widget*>(&w.BtnBack), static_cast<Gtk::Widget*>(&w.Label1),
        static_cast<Gtk::Widget*>(&w.CoolBandGripper[1]), static_cast<Gtk::Widget*>(&w.ToolBar1),
        static_cast<Gtk::Widget*>(&w.StatusBar1.PanelFrame(TF_Web::LinkPanel)),
        static_cast<Gtk::Widget*>(&w.StatusBar1.PanelFrame(TF_Web::FramesPanel))}) {
    PointAt(*place);
    Xdotool("click 3");
  }
  // A left click on Refresh comes after them: once it is seen, the right clicks were handled.
  factory_.Visible().calls.clear();
  PointAt(w.BtnRef);
  Xdotool("click 1");
  CallsUpTo("Refresh");
  EXPECT_FALSE(AnyMenuShown());
  // The bevel of the panel, below the last band.
  int x = 0;
  int y = 0;
  w.get_window()->get_origin(x, y);
  Xdotool("mousemove --sync " + std::to_string(x + 400) + " " + std::to_string(y + 82) +
          " click 3");
  factory_.Visible().calls.clear();
  PointAt(w.BtnRef);
  Xdotool("click 1");
  CallsUpTo("Refresh");
  EXPECT_FALSE(AnyMenuShown());
}

TEST_F(FWebLayout, StartsMaximisedWithItsIcons) {
  test::ScriptedBrowserFactory factory;
  TF_Web fresh(Settings{}, factory);
  fresh.show();
  EXPECT_TRUE(test::WaitFor([&] {
    return fresh.get_window() && (fresh.get_window()->get_state() & Gdk::WINDOW_STATE_MAXIMIZED);
  }));
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons = fresh.get_icon_list();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0]->get_width(), 16);
  EXPECT_EQ(icons[1]->get_width(), 32);
}

// Nothing maximises a window here, as in CI: the window starts with room for a page of 1280 x 800
// where the screen has it, and never more than the screen. The suite runs this on screens of
// 1920 x 1080 and 1024 x 768 as well as the usual one.
TEST(FWebStartPlace, PageAreaAsBigAsTheScreenAllows) {
  test::ScriptedBrowserFactory factory;
  TF_Web window(Settings{}, factory);
  // As a session shows it.
  window.ShowAutomationBar(true);
  window.show();
  Gtk::Widget& page = window.IE->Widget();
  ASSERT_TRUE(test::WaitFor([&] {
    return window.get_mapped() && page.get_allocated_height() > 1 &&
           window.get_allocated_height() > 600;
  }));
  test::DrainEvents();
  const ui::Place work = ui::WorkAreaAt(window.get_display(), 0, 0);
  if (const char* screen = std::getenv("KESHIE_XVFB_SCREEN")) {
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(screen, "%dx%d", &width, &height), 2) << screen;
    ASSERT_EQ(work, (ui::Place{0, 0, width, height})) << "the screen asked for";
  }
  int x = 0;
  int y = 0;
  window.get_window()->get_origin(x, y);
  const Box frame{x, y, window.get_allocated_width(), window.get_allocated_height()};
  const Box view = Place(page, window);
  SCOPED_TRACE(testing::Message() << "window " << frame << ", page " << view << ", screen "
                                  << work.width << "x" << work.height);
  EXPECT_GE(frame.x, 0);
  EXPECT_GE(frame.y, 0);
  EXPECT_LE(frame.x + frame.width, work.width);
  EXPECT_LE(frame.y + frame.height, work.height);
  // Each side is the page's 1280 or 800, or as much as the screen has.
  EXPECT_TRUE(view.width >= 1280 || frame.width == work.width);
  EXPECT_TRUE(view.height >= 800 || frame.height == work.height);
  if (work.width >= 1920 && work.height >= 1080) {
    EXPECT_GE(view.width, 1280);
    EXPECT_GE(view.height, 800);
  }
}

}  // namespace

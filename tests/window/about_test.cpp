// The About window: one at a time, made afresh after each close, its labels and links driven by
// the real pointer (xdotool), and its end with the application.
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/Application.h"
#include "window/FWeb.h"
#include "window/FWelcome.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Waits until the command has exited. A failed ASSERT_EQ returns from this helper only, so the
// calling test records the failure and goes on.
void Xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Moves the pointer to the middle of `widget`, in screen coordinates.
void PointAt(Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  // The toplevel's place on the screen plus the widget's offset inside it plus half its size. With
  // an origin of 342, an offset of 91 and a width of 60, x is 342 + 91 + 30 = 463.
  widget.get_toplevel()->get_window()->get_origin(x, y);
  int left = 0;
  int top = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, left, top);
  Xdotool("mousemove --sync " + std::to_string(x + left + widget.get_allocated_width() / 2) + " " +
          std::to_string(y + top + widget.get_allocated_height() / 2));
}

// Goes by title and mapped state, not by F_Welcome, so a window left on screen after that pointer
// was reset is still found.
std::vector<Gtk::Window*> ShownAboutWindows() {
  std::vector<Gtk::Window*> shown;
  for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
    if (top->get_mapped() && top->get_title() == "关于..") shown.push_back(top);
  }
  return shown;
}

// The tests below expect these values again: 424242 in the messenger link, the mail address in the
// webmail link, and the rights line as the caption of the author's box.
Settings AuthorSettings() {
  Settings settings;
  settings.author_name = "某人";
  settings.author_messenger = "424242";
  settings.author_mail = "a@example.com";
  settings.webmail = "https://mail.example.com";
  settings.author_homepage = "https://blog.example.org/k";
  settings.rights = "版权所有 (C) 测试者";
  return settings;
}

// Opens the About window through the main window's button. F_Welcome is global and would carry
// over into the next test, so TearDown resets it, and does so while main_ still exists.
class About : public testing::Test {
 protected:
  void SetUp() override { test::ClearMessageBoxes(); }
  void TearDown() override { F_Welcome.reset(); }

  // The window as the About button makes it, shown and laid out.
  TF_Welcome& Opened() {
    main_->BtnWlc.clicked();
    // Checked before the main loop runs again: the click itself must have made the window. Only
    // its mapping is waited for.
    EXPECT_TRUE(F_Welcome);
    EXPECT_TRUE(test::WaitFor([] { return F_Welcome && F_Welcome->get_mapped(); }));
    test::DrainEvents();
    return *F_Welcome;
  }

  // Declared before main_, which is built with a reference to it. Members are destroyed in reverse
  // order, so the factory outlives the window.
  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> main_ = [this] {
    auto window = std::make_unique<TF_Web>(AuthorSettings(), factory_);
    window->unmaximize();
    window->show();
    return window;
  }();
};

TEST_F(About, TwoClicksLeaveOneWindowInFront) {
  TF_Welcome& first = Opened();
  // Brings the main window forward, so that the second click has to raise the About window again.
  main_->present();
  main_->BtnWlc.clicked();
  // The same address shows that the object was kept, and the search by title shows that no second
  // window stands beside it.
  EXPECT_EQ(F_Welcome.get(), &first);
  EXPECT_EQ(ShownAboutWindows(), std::vector<Gtk::Window*>{&first});
  // Brought to the front and kept above the main window without blocking it.
  EXPECT_TRUE(test::WaitFor([&] { return first.is_active(); }));
  EXPECT_EQ(first.get_transient_for(), main_.get());
  EXPECT_FALSE(first.get_modal());
  EXPECT_EQ(first.get_type_hint(), Gdk::WINDOW_TYPE_HINT_DIALOG);
  EXPECT_TRUE(main_->get_sensitive());
}

// The second round finds the designed place and size only if nothing of the first round's move and
// resize was kept.
TEST_F(About, EveryCloseGivesAFreshWindowAtItsDesignedPlace) {
  for (int round = 0; round < 2; ++round) {
    TF_Welcome& about = Opened();
    int x = 0;
    int y = 0;
    about.get_window()->get_origin(x, y);
    EXPECT_EQ(x, 342) << "round " << round;
    EXPECT_EQ(y, 213);
    EXPECT_EQ(about.get_allocated_width(), 266);
    EXPECT_EQ(about.get_allocated_height(), 185);
    EXPECT_TRUE(about.get_resizable());
    // What the user does to it is forgotten with it.
    about.move(20, 30);
    about.resize(400, 300);
    // Closing must come after the new size has really taken effect, or the next round would prove
    // nothing.
    ASSERT_TRUE(test::WaitFor([&] { return about.get_allocated_width() == 400; }));
    about.close();
    // From here on `about` refers to a destroyed window and must not be used. The second wait
    // checks the screen as well as the pointer.
    EXPECT_TRUE(test::WaitFor([] { return !F_Welcome; }));
    EXPECT_TRUE(test::WaitFor([] { return ShownAboutWindows().empty(); }));
  }
}

TEST_F(About, LabelsShowTheAuthorInTheirPlaces) {
  TF_Welcome& about = Opened();
  // `placed` is the widget whose position is measured: the event box where the label sits in one,
  // else the label itself.
  struct Expected {
    Gtk::Widget& placed;
    Gtk::Label& label;
    const char* text;
    int left, top;
  };
  for (const Expected& e :
       {Expected{about.Label1, about.Label1, "Pelorin：", 14, 16},
        Expected{about.Label2, about.Label2, "测试浏览器", 45, 44},
        Expected{about.Label3Events, about.Label3, "作者：某人", 40, 99},
        Expected{about.Label4, about.Label4, "OICQ：", 40, 123},
        Expected{about.Label8Events, about.Label8, "424242", 91, 123},
        Expected{about.Label11, about.Label11, "邮箱：", 40, 147},
        Expected{about.Label12Events, about.Label12, "a@example.com", 91, 147}}) {
    EXPECT_EQ(e.label.get_text(), e.text);
    // The author's texts come from the settings. With markup on, a "<" or "&" in them would be
    // parsed instead of shown.
    EXPECT_FALSE(e.label.get_use_markup()) << e.text;
    int x = 0;
    int y = 0;
    e.placed.translate_coordinates(about, 0, 0, x, y);
    EXPECT_EQ(x, e.left) << e.text;
    EXPECT_EQ(y, e.top) << e.text;
  }
  int x = 0;
  int y = 0;
  about.Label13Events.translate_coordinates(about, 0, 0, x, y);
  // This link is held by its right edge, so the check does not depend on how wide the font makes
  // the text: 60 pixels wide, it would start at 162.
  EXPECT_EQ(x + about.Label13Events.get_allocated_width(), 222);
  EXPECT_EQ(y, 99);
  EXPECT_EQ(about.Label13.get_text(), "进入主页");
  // The hand over the links only.
  for (Gtk::EventBox* link : {&about.Label8Events, &about.Label12Events, &about.Label13Events}) {
    // A cursor belongs to a GDK window, which a plain label lacks, so it is read from the event
    // box around the label.
    ASSERT_TRUE(link->get_window()->get_cursor());
    EXPECT_EQ(link->get_window()->get_cursor()->get_cursor_type(), Gdk::HAND2);
  }
  EXPECT_FALSE(about.Label3Events.get_window()->get_cursor());
}

// Builds the window directly, without the main window or F_Welcome, and gives it a callback that
// records each owner and target in opened_.
class AboutLinks : public testing::Test {
 protected:
  void SetUp() override {
    test::ClearMessageBoxes();
    about_.show();
    // The pointer needs real screen coordinates, and the window has them only once it is mapped.
    ASSERT_TRUE(test::WaitFor([&] { return about_.get_mapped(); }));
    test::DrainEvents();
  }

  struct Opened {
    Gtk::Window* owner;
    std::string target;
  };
  // Declared before about_, whose callback appends to it, so it exists as long as the window does.
  std::vector<Opened> opened_;
  TF_Welcome about_{AuthorSettings(), nullptr,
                    [this](Gtk::Window* owner, const std::string& target) {
                      opened_.push_back({owner, target});
                    }};
};

TEST_F(AboutLinks, EachLinkGoesToTheDesktopAsBuilt) {
  const std::pair<Gtk::Widget*, std::string> links[] = {
      {&about_.Label8Events, "tencent://message/?uin=424242&Site=Pelorin"},
      {&about_.Label12Events, "https://mail.example.com/?mailto=a@example.com"},
      {&about_.Label13Events, "https://blog.example.org/k"}};
  for (const auto& [link, target] : links) {
    // Emptied for each link, so that the wait below cannot be met by the link before, and a size
    // of 1 means one opening for one click.
    opened_.clear();
    PointAt(*link);
    // xdotool has exited before the loop turns again. The click waits in the event queue until
    // WaitFor runs the loop.
    Xdotool("click 1");
    ASSERT_TRUE(test::WaitFor([&] { return !opened_.empty(); })) << target;
    ASSERT_EQ(opened_.size(), 1u) << target;
    EXPECT_EQ(opened_[0].owner, &about_);
    EXPECT_EQ(opened_[0].target, target);
  }
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST_F(AboutLinks, OnlyADoubleClickOnTheAuthorShowsTheBox) {
  PointAt(about_.Label3Events);
  Xdotool("click 1");
  // A link clicked after it: once it is seen, the single click was handled too.
  PointAt(about_.Label8Events);
  Xdotool("click 1");
  ASSERT_TRUE(test::WaitFor([&] { return !opened_.empty(); }));
  EXPECT_TRUE(test::MessageBoxes().empty());

  PointAt(about_.Label3Events);
  // The presses are 60 ms apart, close enough for the toolkit to report a double click.
  Xdotool("click --repeat 2 --delay 60 1");
  ASSERT_TRUE(test::WaitFor([] { return !test::MessageBoxes().empty(); }));
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  const ui::MessageBoxCall& box = test::MessageBoxes()[0];
  EXPECT_EQ(box.owner, &about_);
  EXPECT_EQ(box.text, "某人");
  EXPECT_EQ(box.caption, "版权所有 (C) 测试者");
  EXPECT_EQ(box.icon, ui::MessageIcon::None);
  test::ClearMessageBoxes();
}

// As the program runs it: the application ends when its main window closes, and takes an open
// About window with it.
TEST(AboutEnd, ClosingTheMainWindowEndsTheProgramWithTheAboutWindowOpen) {
  test::ScriptedBrowserFactory factory;
  auto main_window = std::make_unique<TF_Web>(AuthorSettings(), factory);
  bool about_was_open = false;
  bool timed_out = false;
  main_window->unmaximize();
  // Queued now but run only when RunMainWindow turns the loop, so the click happens inside the
  // running application.
  Glib::signal_idle().connect_once([&] {
    main_window->BtnWlc.clicked();
    // A second idle callback gives the loop a turn between the click and the close. Whether the
    // window was mapped by then is kept in a flag, because it can no longer be asked after the
    // run.
    Glib::signal_idle().connect_once([&] {
      about_was_open = F_Welcome && F_Welcome->get_mapped();
      main_window->close();
    });
  });
  // Bounds the run if closing failed to end it.
  auto bound = Glib::signal_timeout().connect(
      [&] {
        // After ten seconds the loop is stopped from here, so a failure shows as timed_out instead
        // of a test that hangs.
        timed_out = true;
        Gtk::Main::quit();
        return false;
      },
      10000);
  ui::RunMainWindow(*main_window);
  // The callback refers to timed_out on this stack, so it must not stay connected after the test.
  bound.disconnect();
  EXPECT_TRUE(about_was_open);
  EXPECT_FALSE(timed_out) << "the loop ran on after the main window closed";
  EXPECT_FALSE(F_Welcome) << "the About window outlived the application";
  EXPECT_TRUE(ShownAboutWindows().empty());
  // Destroyed only after the checks, which therefore show that the end of the run, not this
  // destructor, closed the About window.
  main_window.reset();
}

}  // namespace

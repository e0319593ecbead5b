// The navigation commands, the address history, the keys of the address box, the cool bar's
// click and the boxes' type-ahead, on a shown window with a scripted browser.
#include "support/FWebAccess.h"
#include "support/Input.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/HistoryComboBox.h"
#include "window/FWeb.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <functional>
#include <memory>

namespace {

using Calls = std::vector<std::string>;
using Entries = std::vector<std::string>;

using test::PressButtonOn;
using test::PressKey;
using test::TypeText;

// Offsets count characters. Equal start and end stand for a caret with nothing selected, so one
// comparison covers both a selected range and a bare caret position.
struct Selection {
  int start = 0;
  int end = 0;
  bool operator==(const Selection&) const = default;
};

Selection SelectionOf(Gtk::Entry& entry) {
  Selection selection;
  // get_selection_bounds returns false when nothing is selected. The caret position then fills
  // both ends, which is how a test can expect {2, 2} after two typed characters.
  if (!entry.get_selection_bounds(selection.start, selection.end)) {
    selection.start = selection.end = entry.get_position();
  }
  return selection;
}

// Each test gets a new window over a scripted browser that records its calls as strings such as
// "Navigate:" plus the address. Tests act through the window's widgets or raise the browser's
// events, then compare the recorded calls, the rows of the boxes, the start stamp and the message
// boxes.
class FWebNavigation : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    window_->show();
    // A GTK widget reports a width of 1 until it has been laid out. Tests that press at
    // coordinates on the bar need its real size, so setup stops here if the layout does not come.
    ASSERT_TRUE(test::WaitFor([&] { return window_->CoolBar1.get_allocated_width() > 1; }));
    // Drops what construction and showing may have recorded, so that a test can compare the whole
    // call list with its own commands.
    ie().calls.clear();
    test::ClearMessageBoxes();
  }

  test::ScriptedBrowser& ie() { return factory_.Visible(); }
  Gtk::Entry& url_entry() { return *window_->CbbUrl.get_entry(); }
  void SetHistory(Gtk::ComboBoxText& box, const Entries& entries) {
    box.remove_all();
    for (const auto& entry : entries) box.append(entry);
  }
  // Puts the focus into the box with the text, the caret at `position` and nothing selected.
  void FocusBox(Gtk::ComboBoxText& box, const std::string& text, int position = -1) {
    // The order matters: focusing an entry can select its whole text, and setting the position
    // last clears that selection. A position of -1 puts the caret behind the last character.
    box.get_entry()->grab_focus();
    box.get_entry()->set_text(text);
    box.get_entry()->set_position(position);
  }

  // Declared before window_, so it is destroyed after it; the window is built on this factory and
  // its browsers.
  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebNavigation, GoRemembersTheTextAndNavigatesToItUnchanged) {
  const struct {
    const char* name;
    Entries before;
    std::string text;
    Entries after;
  } cases[] = {
      {"new address", {"b.test"}, "http://a.test/", {"http://a.test/", "b.test"}},
      {"match further down in other case",
       {"x.test", "HTTP://A.TEST/", "y.test"},
       "http://a.test/",
       {"http://a.test/", "x.test", "y.test"}},
      {"empty text", {"a", "", "b"}, "", {"", "a", "b"}},
      {"spaces stay", {"a.test"}, "  a.test ", {"  a.test ", "a.test"}},
  };
  for (const auto& c : cases) {
    SetHistory(window_->CbbUrl, c.before);
    url_entry().set_text(c.text);
    ie().calls.clear();
    // The stamp goes back to the clock's epoch in each round. A stamp not earlier than `before`
    // can then only come from this click, not from the previous case.
    TF_WebTestAccess::SetStartTime(*window_, {});
    const auto before = TF_Web::Clock::now();
    window_->BtnGo.clicked();
    EXPECT_EQ(ui::RowTexts(window_->CbbUrl), c.after) << c.name;
    EXPECT_EQ(url_entry().get_text(), c.text) << c.name;
    EXPECT_EQ(ie().calls, Calls{"Navigate:" + c.text}) << c.name;
    EXPECT_GE(TF_WebTestAccess::StartTime(*window_), before) << c.name;
  }
  EXPECT_TRUE(test::MessageBoxes().empty());
}

// Go updates the history and the stamp before it asks the browser to navigate, so a refusal undoes
// neither. The new row keeps the case just typed: "a.test" takes the place of "A.test".
TEST_F(FWebNavigation, FailedNavigationKeepsTheNewEntryAndTheStampAndShowsOneBox) {
  SetHistory(window_->CbbUrl, {"A.test", "b.test"});
  url_entry().set_text("a.test");
  ie().FailOn(test::Op::Navigate, "无法打开该地址");
  TF_WebTestAccess::SetStartTime(*window_, {});
  window_->BtnGo.clicked();
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), (Entries{"a.test", "b.test"}));
  EXPECT_NE(TF_WebTestAccess::StartTime(*window_), TF_Web::Clock::time_point{});
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法打开该地址");
}

// The window's keys, wherever the focus is: reloads, past the cache too, through Refresh's
// handler (it stamps the start), only while Refresh is enabled; and the inspector.
TEST_F(FWebNavigation, KeysReloadAndShowTheInspector) {
  constexpr guint kCtrl = GDK_CONTROL_MASK;
  constexpr guint kShift = GDK_SHIFT_MASK;
  const struct {
    const char* name;
    guint keyval;
    guint state;
    // A null call marks a key combination that must leave the browser alone.
    const char* call;
  } keys[] = {
      {"F5", GDK_KEY_F5, 0, "Refresh"},
      {"Ctrl+R", GDK_KEY_r, kCtrl, "Refresh"},
      {"Ctrl+F5", GDK_KEY_F5, kCtrl, "RefreshBypassingCache"},
      {"Ctrl+Shift+R", GDK_KEY_R, kCtrl | kShift, "RefreshBypassingCache"},
      {"Shift+Alt+R", GDK_KEY_R, kShift | GDK_MOD1_MASK, "RefreshBypassingCache"},
      {"F12", GDK_KEY_F12, 0, "ShowInspector:1"},
      {"Ctrl+Shift+I", GDK_KEY_I, kCtrl | kShift, "ShowInspector:0"},
      {"Shift+F5 is no command", GDK_KEY_F5, kShift, nullptr},
  };
  Gtk::Widget& page = window_->IE->Widget();
  // Without this the page's widget might refuse the focus, and the second round of the loop would
  // test the address box again.
  page.set_can_focus(true);
  // The keys are sent to the window while the focus is first in the address box and then in the
  // page, to show that neither of them keeps the key from the window's commands.
  for (Gtk::Widget* focus : {static_cast<Gtk::Widget*>(&url_entry()), &page}) {
    for (const auto& key : keys) {
      focus->grab_focus();
      ie().calls.clear();
      TF_WebTestAccess::SetStartTime(*window_, {});
      PressKey(*window_, key.keyval, key.state);
      EXPECT_EQ(ie().calls, key.call ? Calls{key.call} : Calls{}) << key.name;
      // Both kinds of reload have to stamp the start. The inspector keys are checked for their
      // call alone.
      if (key.call && std::string(key.call).starts_with("Refresh")) {
        EXPECT_NE(TF_WebTestAccess::StartTime(*window_), TF_Web::Clock::time_point{}) << key.name;
      }
    }
  }
  // The key that bypasses the cache is used here on purpose: it makes a different browser call
  // from the button's, yet the disabled button must hold it back as well.
  window_->BtnRef.set_sensitive(false);
  ie().calls.clear();
  PressKey(*window_, GDK_KEY_F5, kCtrl);
  EXPECT_EQ(ie().calls, Calls{});
}

// Enter runs Go whatever the modifiers and then still goes on to the box's own handling (a
// later handler sees it; plain Enter activates the entry); a held key repeats its presses and
// runs Go for each.
TEST_F(FWebNavigation, EnterInTheAddressBoxRunsGoAndIsNotConsumed) {
  int activations = 0;
  int passed_on = 0;
  url_entry().signal_activate().connect([&] { ++activations; });
  // Connected after the window's own handlers, so it runs only if those return false for the key.
  // The last argument, false, places it ahead of the entry's default handler, and returning false
  // lets that handler go on to activate the entry.
  url_entry().signal_key_press_event().connect(
      [&](GdkEventKey*) {
        ++passed_on;
        return false;
      },
      false);
  const struct {
    const char* name;
    guint keyval;
    guint state;
  } keys[] = {
      {"Enter", GDK_KEY_Return, 0},
      {"Shift+Enter", GDK_KEY_Return, GDK_SHIFT_MASK},
      {"Ctrl+Enter", GDK_KEY_Return, GDK_CONTROL_MASK},
      {"Alt+Enter", GDK_KEY_Return, GDK_MOD1_MASK},
      {"keypad Enter", GDK_KEY_KP_Enter, 0},
  };
  for (const auto& key : keys) {
    FocusBox(window_->CbbUrl, "http://a.test/");
    ie().calls.clear();
    activations = passed_on = 0;
    PressKey(*window_, key.keyval, key.state);
    EXPECT_EQ(ie().calls, Calls{"Navigate:http://a.test/"}) << key.name;
    EXPECT_EQ(passed_on, 1) << key.name;
    // GtkEntry binds activation to Return and keypad Enter without modifiers, so Go runs for all
    // five keys while the entry activates only for the two with state 0.
    EXPECT_EQ(activations, key.state == 0 ? 1 : 0) << key.name;
  }

  ie().calls.clear();
  for (int repeat = 0; repeat < 3; ++repeat) PressKey(*window_, GDK_KEY_Return);
  EXPECT_EQ(ie().calls, Calls(3, "Navigate:http://a.test/"));
  // After eight runs of Go with the same address there is still one row, because each run replaces
  // the matching row instead of adding another.
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), Entries{"http://a.test/"});

  ie().calls.clear();
  for (guint other : {GDK_KEY_Escape, GDK_KEY_Tab, GDK_KEY_a}) PressKey(*window_, other);
  EXPECT_TRUE(ie().calls.empty());
}

TEST_F(FWebNavigation, CommandsStampTheStartExceptStop) {
  const struct {
    Gtk::Button* button;
    const char* call;
    bool stamps;
  } commands[] = {
      {&window_->BtnBack, "GoBack", true}, {&window_->BtnFward, "GoForward", true},
      {&window_->BtnRef, "Refresh", true}, {&window_->BtnMain, "GoHome", true},
      {&window_->BtnStop, "Stop", false},
  };
  // The row and the typed text differ from each other and are compared again after the loop:
  // unlike Go, none of these five commands may add to the history or change the box.
  SetHistory(window_->CbbUrl, {"h.test"});
  url_entry().set_text("typed.test");
  for (const auto& command : commands) {
    ie().calls.clear();
    // A fixed time other than the epoch, so that an unchanged stamp can be recognised exactly.
    // After Stop it must still be this value.
    const TF_Web::Clock::time_point earlier{std::chrono::hours(1)};
    TF_WebTestAccess::SetStartTime(*window_, earlier);
    command.button->clicked();
    EXPECT_EQ(ie().calls, Calls{command.call});
    EXPECT_EQ(TF_WebTestAccess::StartTime(*window_) != earlier, command.stamps) << command.call;
  }
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), Entries{"h.test"});
  EXPECT_EQ(url_entry().get_text(), "typed.test");

  // A refusal of the browser comes after the stamp and ends in one box.
  ie().FailOn(test::Op::GoBack, "无法后退");
  TF_WebTestAccess::SetStartTime(*window_, {});
  window_->BtnBack.clicked();
  EXPECT_NE(TF_WebTestAccess::StartTime(*window_), TF_Web::Clock::time_point{});
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text, "无法后退");
}

// Command 2 sets Back and command 1 sets Forward; the table's other numbers change neither. The
// steps build on each other, so their order matters: the first row expects Forward still enabled
// from the start, and the rows with -1, 0 and 3 come while both buttons are off, where a wrong
// enable would show.
TEST_F(FWebNavigation, CommandStatesEnableBackAndForwardOnly) {
  const struct {
    std::int32_t command;
    bool enable;
    bool back;
    bool forward;
  } steps[] = {
      {2, false, false, true}, {1, false, false, false}, {-1, true, false, false},
      {0, true, false, false}, {3, true, false, false},  {1, true, false, true},
      {2, true, true, true},   {-1, false, true, true},
  };
  for (const auto& step : steps) {
    ie().RaiseCommandStateChange(step.command, step.enable);
    EXPECT_EQ(window_->BtnBack.get_sensitive(), step.back) << step.command << step.enable;
    EXPECT_EQ(window_->BtnFward.get_sensitive(), step.forward) << step.command << step.enable;
  }
  // The hidden browser's states are not the visible one's.
  factory_.Hidden().RaiseCommandStateChange(2, false);
  EXPECT_TRUE(window_->BtnBack.get_sensitive());
}

TEST_F(FWebNavigation, CoolBarClickSelectsTheWholeAddressAndFocusesTheBox) {
  // The focus starts in the script box, so finding it in the address box later proves that the
  // click moved it.
  FocusBox(window_->CbbJs, "1+1");
  url_entry().set_text("http://a.test/长地址");
  url_entry().set_position(3);
  window_->CoolBar1Click();
  EXPECT_TRUE(url_entry().is_focus());
  // The address has 14 ASCII characters and three Chinese ones, so the selection ends at 17. An
  // offset in UTF-8 bytes would be 23.
  EXPECT_EQ(SelectionOf(url_entry()), (Selection{0, 17}));
  // So the next character typed replaces the address.
  PressKey(*window_, GDK_KEY_x);
  EXPECT_EQ(url_entry().get_text(), "x");
}

// Only a press on the bar's own surface counts: here the gap between two tool bars, not the
// empty end of a tool bar nor a label on it.
TEST_F(FWebNavigation, OnlyAPressOnTheCoolBarsOwnSurfaceRunsItsClick) {
  // Makes room for a press 3 pixels below the first tool bar that still lies above the second one.
  window_->CoolBarRows.set_spacing(std::max(window_->CoolBarRows.get_spacing(), 6));
  // New spacing takes effect only with the next layout, so the test measures the real gap, from
  // the bottom of the first bar to the top of the second, and waits until it is at least 6 pixels.
  ASSERT_TRUE(test::WaitFor([&] {
    int x = 0, bar2_top = 0;
    window_->ToolBar2.translate_coordinates(window_->CoolBar1, 0, 0, x, bar2_top);
    int bar1_top = 0;
    window_->ToolBar1.translate_coordinates(window_->CoolBar1, 0, 0, x, bar1_top);
    return bar2_top - (bar1_top + window_->ToolBar1.get_allocated_height()) >= 6;
  }));
  // Gives a widget's top left corner in the cool bar's coordinates, since the presses below are
  // positioned relative to that bar.
  auto origin_in_bar = [&](Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window_->CoolBar1, 0, 0, x, y);
    return std::pair{x, y};
  };
  const auto [bar1_x, bar1_y] = origin_in_bar(window_->ToolBar1);
  const auto [label_x, label_y] = origin_in_bar(window_->Label1);
  const int gap_y = bar1_y + window_->ToolBar1.get_allocated_height() + 3;
  const struct {
    const char* name;
    int x;
    int y;
    bool focuses;
  } presses[] = {
      {"empty end of a tool bar", bar1_x + window_->ToolBar1.get_allocated_width() - 3,
       bar1_y + window_->ToolBar1.get_allocated_height() / 2, false},
      {"a tool bar's label", label_x + 2, label_y + 2, false},
      {"gap between tool bars", 10, gap_y, true},
  };
  for (const auto& press : presses) {
    // Puts the focus back into the script box for each press, so that an ignored press is seen as
    // the focus staying there.
    FocusBox(window_->CbbJs, "1+1");
    url_entry().set_text("http://a.test/");
    PressButtonOn(window_->CoolBar1, press.x, press.y);
    EXPECT_EQ(url_entry().is_focus(), press.focuses) << press.name;
    EXPECT_EQ(window_->CbbJs.get_entry()->is_focus(), !press.focuses) << press.name;
    if (press.focuses) {
      EXPECT_EQ(SelectionOf(url_entry()), (Selection{0, 14})) << press.name;
    }
  }
}

// Each case types into the box as it stands and checks what it shows and selects.
TEST_F(FWebNavigation, TypingCompletesFromTheHistory) {
  // The order decides between rows that match equally well. "H" fits the first two, and the first
  // one supplies the rest.
  const Entries history{"http://Example.test/a", "http://example.test/b", "脚本错误", "abcd"};
  const struct {
    const char* name;
    std::string text;  // in the box before typing, caret at `caret`, nothing selected
    int caret;
    const char* typed;
    std::string shown;
    Selection selected;
  } cases[] = {
      {"first entry that begins with it, case ignored",
       "",
       0,
       "H",
       "Http://Example.test/a",
       {1, 21}},
      {"typing on replaces the completed rest",
       "",
       0,
       "http://e",
       "http://example.test/a",
       {8, 21}},
      {"no entry begins with it: typed as usual", "", 0, "hz", "hz", {2, 2}},
      {"no selection: the whole text, not the text before the caret", "ab", 1, "c", "abcd", {3, 4}},
      {"characters, not bytes", "", 0, "脚", "脚本错误", {1, 4}},
      {"the typed text stays as the user wrote it", "", 0, "ABC", "ABCd", {3, 4}},
  };
  for (const auto& c : cases) {
    SetHistory(window_->CbbUrl, history);
    FocusBox(window_->CbbUrl, c.text, c.caret);
    // The characters arrive as separate key presses, and each may complete. For "hz", the "h"
    // first brings up a whole address with the rest selected; the "z" then replaces that rest,
    // nothing begins with "hz", and the caret stands at 2.
    TypeText(*window_, c.typed);
    EXPECT_EQ(url_entry().get_text(), c.shown) << c.name;
    EXPECT_EQ(SelectionOf(url_entry()), c.selected) << c.name;
  }
  // Completing only reads the history: it neither reorders the rows nor navigates.
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), history);
  EXPECT_TRUE(ie().calls.empty());
}

TEST_F(FWebNavigation, EnterAcceptsTheCompletionAndTheScriptBoxCompletesToo) {
  SetHistory(window_->CbbUrl, {"http://b.test/", "http://a.test/x"});
  FocusBox(window_->CbbUrl, "");
  TypeText(*window_, "http://a");
  PressKey(*window_, GDK_KEY_Return);
  EXPECT_EQ(ie().calls, Calls{"Navigate:http://a.test/x"});
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), (Entries{"http://a.test/x", "http://b.test/"}));

  SetHistory(window_->CbbJs, {"alert(1)", "document.title"});
  FocusBox(window_->CbbJs, "");
  TypeText(*window_, "Do");
  // The typed "Do" keeps its capital and the row adds "cument.title", 14 characters in all, of
  // which those from 2 on are selected.
  EXPECT_EQ(window_->CbbJs.get_entry()->get_text(), "Document.title");
  EXPECT_EQ(SelectionOf(*window_->CbbJs.get_entry()), (Selection{2, 14}));
}

TEST_F(FWebNavigation, ChoosingFromTheDropDownOnlyFillsTheBox) {
  SetHistory(window_->CbbUrl, {"http://a.test/", "http://b.test/"});
  window_->CbbUrl.set_active(1);
  // Lets pending events run first, so that a navigation started late by the choice would be
  // recorded before the checks.
  test::DrainEvents();
  EXPECT_EQ(url_entry().get_text(), "http://b.test/");
  EXPECT_TRUE(ie().calls.empty());
  EXPECT_EQ(ui::RowTexts(window_->CbbUrl), (Entries{"http://a.test/", "http://b.test/"}));
}

}  // namespace

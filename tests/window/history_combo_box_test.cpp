// The history box keeps its texts in step with its model, whoever changes the model, and the
// history rule finds its match through them, also in a long list.
#include "history/History.h"
#include "ui/HistoryComboBox.h"

#include <gtest/gtest.h>
#include <gtkmm/liststore.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// The steps share one box and run in order, so each expected list builds on the one before it.
TEST(HistoryComboBox, TextsFollowEveryChangeOfTheModel) {
  ui::HistoryComboBox box;
  const struct {
    const char* name;
    std::function<void()> change;
    Entries after;
  } steps[] = {
      {"append", [&] { box.append("b"); }, {"b"}},
      {"prepend", [&] { box.prepend("A"); }, {"A", "b"}},
      {"insert in the middle", [&] { box.insert(1, "中"); }, {"A", "中", "b"}},
      {"remove", [&] { box.remove_text(0); }, {"中", "b"}},
      {"a row's text set through the model",
       [&] {
         // This edit goes to the model directly, past the box's own methods, so the texts can only
         // follow if the box listens to the model.
         auto row = box.get_model()->children()[1];
         row.set_value(box.get_entry_text_column(), Glib::ustring("B"));
       },
       {"中", "B"}},
      {"rows moved in the store",
       [&] {
         auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(box.get_model());
         auto children = store->children();
         // A swap adds, removes and rewrites no row; only the order changes, from "中", "B" to "B",
         // "中".
         store->iter_swap(children[0], children[1]);
       },
       {"B", "中"}},
      {"remove all", [&] { box.remove_all(); }, {}},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(box.Texts(), step.after) << step.name;
    EXPECT_EQ(ui::RowTexts(box), step.after) << step.name;
    // The keys follow the texts: each entry is found by its folded text.
    for (std::size_t i = 0; i < step.after.size(); ++i) {
      // The texts within a step differ from each other, so each key has exactly one right index.
      EXPECT_EQ(box.Find(history::CaseKey(step.after[i])), i) << step.name;
    }
  }
}

TEST(HistoryComboBox, RememberMovesTheMatchToTheTopOfALongList) {
  Gtk::Window window;
  ui::HistoryComboBox box;
  window.add(box);
  window.show_all();
  Entries texts;
  for (int i = 0; i < 10000; ++i) {
    box.append("http://host" + std::to_string(i) + ".example/");
    texts.push_back("http://host" + std::to_string(i) + ".example/");
  }
  // A plain list serves as the reference: the same rule is applied to it and to the box, and the
  // whole contents are compared after each case.
  history::List expected(texts);
  // The cases build on each other. The first moves the entry from index 9000 to 0, where the
  // second finds it; the fourth matches the entry that the third added.
  const struct {
    std::string text;
    const char* name;
  } cases[] = {
      {"HTTP://HOST9000.EXAMPLE/", "match near the bottom in other letter case"},
      {"http://host9000.example/", "the match is now the top entry"},
      {"http://ÄÖ.example/", "no match: one entry more"},
      {"http://äö.EXAMPLE/", "non-ASCII letters fold"},
      {"", "empty text"},
  };
  for (const auto& c : cases) {
    // Remember takes no argument and works on the entry's text, so that has to be set first.
    box.get_entry()->set_text(c.text);
    box.Remember();
    history::Remember(expected, c.text);
    // Moving rows in the model must not disturb what stands in the entry.
    EXPECT_EQ(box.get_entry_text(), c.text) << c.name;
    EXPECT_EQ(box.Texts(), expected.Texts()) << c.name;
    EXPECT_EQ(ui::RowTexts(box), expected.Texts()) << c.name;
    // Find gets the text as typed here, not passed through CaseKey, and must still report the top
    // row.
    EXPECT_EQ(box.Find(c.text), 0u) << c.name;
  }
}

}  // namespace

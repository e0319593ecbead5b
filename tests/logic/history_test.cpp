/*
 * Checks the history's letter-case rule where it is used: remembering a text in a list, comparing
 * two strings, and completing typed text. Table rows each start from entries of their own, so no
 * row depends on another. The list tests compare the texts and also what Find gives, since stale
 * keys would not show in the texts alone.
 */
#include "history/History.h"
#include "history/Completion.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::string>;

// Entries run from the top down, so index 0 is the newest; `name` tells which row failed.
struct HistoryCase {
  const char* name;
  Entries before;
  std::string text;
  Entries after;
};

TEST(HistoryRule, TextGoesOnTopAndItsMatchGoesAway) {
  const HistoryCase cases[] = {
      {"first use", {}, "a.test", {"a.test"}},
      {"match further down in other letter case",
       {"x.test", "HTTP://A.TEST/", "y.test"},
       "http://a.test/",
       {"http://a.test/", "x.test", "y.test"}},
      {"match at the top takes the new letter case", {"Abc", "d"}, "aBC", {"aBC", "d"}},
      {"empty text replaces an earlier empty entry", {"a", "", "b"}, "", {"", "a", "b"}},
      {"surrounding spaces stay and make another entry",
       {"a.test"},
       " a.test ",
       {" a.test ", "a.test"}},
      {"non-ASCII letters fold too",
       {"http://ÄÖ.test/Straße", "b"},
       "http://äö.test/STRASSE",
       {"http://äö.test/STRASSE", "b"}},
      {"a non-ASCII letter that folds to an ASCII one", {"k", "b"}, "\u212a", {"\u212a", "b"}},
      {"Chinese text matches exactly", {"脚本", "b"}, "脚本", {"脚本", "b"}},
      {"only the first match goes", {"a", "b", "A"}, "a", {"a", "b", "A"}},
      {"a prefix is no match",
       {"http://a.test/x"},
       "http://a.test/",
       {"http://a.test/", "http://a.test/x"}},
  };
  for (const auto& c : cases) {
    history::List list(c.before);
    history::Remember(list, c.text);
    EXPECT_EQ(list.Texts(), c.after) << c.name;
    // The kept keys are those of the resulting list, as a list built from it afresh has them.
    EXPECT_EQ(list.Find(c.text), 0u) << c.name;
    // The index is compared with a fresh list's, not with `i`, because entries may match each
    // other: in {"a", "b", "A"} the last one is found at 0.
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(list.Find(c.after[i]), history::List(c.after).Find(c.after[i])) << c.name;
    }
  }
}

// Case folding must look at the whole text, also past a NUL byte.
TEST(HistoryRule, TextAfterANulByteCounts) {
  // The lengths are given because a string built from the bare literal would end at the NUL; Ä and
  // ä take two bytes each, hence 4.
  const std::string a("a\0X", 3), b("a\0Y", 3), c("A\0x", 3), d("\xc3\x84\0X", 4),
      e("\xc3\xa4\0x", 4);
  EXPECT_FALSE(history::EqualIgnoringCase(a, b));
  EXPECT_TRUE(history::EqualIgnoringCase(a, c));
  EXPECT_TRUE(history::EqualIgnoringCase(d, e));
  EXPECT_FALSE(history::EqualIgnoringCase(d, a));
}

// The box's list follows its rows edit by edit; the keys follow every edit.
TEST(HistoryRule, KeptKeysFollowEveryEdit) {
  history::List list({"A", "b"});
  // The rows go {A, b}, {A, Ä, b}, {c, Ä, b}, {c, Ä}; index 99 is past the end, so "D" is
  // appended.
  list.Insert(1, "Ä");
  list.Set(0, "c");
  list.Erase(2);
  list.Insert(99, "D");
  EXPECT_EQ(list.Texts(), (Entries{"c", "Ä", "D"}));
  EXPECT_EQ(list.Find("a"), std::nullopt);
  EXPECT_EQ(list.Find("C"), 0u);
  EXPECT_EQ(list.Find("ä"), 1u);
  EXPECT_EQ(list.Find("d"), 2u);
  EXPECT_EQ(list.Find("B"), std::nullopt);
}

// Type-ahead completion takes the history's letter-case rule over the typed characters.
TEST(TypeAhead, CompletesFromTheFirstEntryThatBeginsWithTheTypedText) {
  // The completion keeps the typed letters and adds the entry's rest; its number counts
  // characters, not bytes: "strAß" gives 5 though it is 6 bytes long.
  const struct {
    Entries entries;
    std::string typed;
    std::optional<history::Completion> completion;
  } cases[] = {
      {{"x", "Http://A.test/"}, "hTTP", history::Completion{"hTTP://A.test/", 4}},
      {{"Straße/x"}, "STRASS", std::nullopt},
      {{"Straße/x"}, "STRASSE", std::nullopt},
      {{"Straße/x"}, "strAß", history::Completion{"strAße/x", 5}},
      {{"\u212a.test"}, "k", history::Completion{"k.test", 1}},
      {{"脚本错误"}, "脚本", history::Completion{"脚本错误", 2}},
      {{"ab"}, "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(history::CompleteFromEntries(c.entries, c.typed), c.completion) << c.typed;
  }
}

}  // namespace

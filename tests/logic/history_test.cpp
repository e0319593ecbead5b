#include "History.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::string>;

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
      {"Chinese text matches exactly", {"脚本", "b"}, "脚本", {"脚本", "b"}},
      {"only the first match goes", {"a", "b", "A"}, "a", {"a", "b", "A"}},
  };
  for (const auto& c : cases) {
    Entries entries = c.before;
    history::Remember(entries, c.text);
    EXPECT_EQ(entries, c.after) << c.name;
  }
}

// Case folding must look at the whole text, also past a NUL byte.
TEST(HistoryRule, TextAfterANulByteCounts) {
  const std::string a("a\0X", 3), b("a\0Y", 3), c("A\0x", 3);
  EXPECT_FALSE(history::EqualIgnoringCase(a, b));
  EXPECT_TRUE(history::EqualIgnoringCase(a, c));
}

TEST(HistoryRule, PrefixIsNoMatch) {
  EXPECT_FALSE(history::FindEntry({"http://a.test/x"}, "http://a.test/"));
  EXPECT_EQ(history::FindEntry({"b", "A.TEST"}, "a.test"), 1u);
}

}  // namespace

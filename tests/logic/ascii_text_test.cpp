/*
 * Checks the byte-wise text helpers: three trims that differ in what they take as blank, and
 * comparisons that fold the case of ASCII letters alone. The trims run over sample texts, and the
 * test behind each one is then tried on all 256 byte values, so the sets are pinned exactly.
 */
#include "browser/AsciiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Each caller's blanks: which of these bytes each one drops.
TEST(AsciiText, EachTrimDropsItsOwnBlanksOnly) {
  // Texts with a zero byte need the s suffix, since a plain literal would end there. Some literals
  // are split before "a", which would otherwise be read as a further hex digit of the escape.
  struct Case {
    std::string text;
    std::string controls_and_spaces;  // the script box, a script address
    std::string white_space;          // the address bar
    std::string spaces_and_tabs;      // an HTTP header's list element
  } const cases[] = {
      {"", "", "", ""},
      {" \ta\t ", "a", "a", "a"},
      {"\n\r\v\fa\f\v\r\n", "a", "a", "\n\r\v\fa\f\v\r\n"},
      {"\0\x01\x1f"s + "a\x1f", "a", "\0\x01\x1f"s + "a\x1f", "\0\x01\x1f"s + "a\x1f"},
      {" a b ", "a b", "a b", "a b"},
      // Code 127, a no-break space and a full-width space are no blanks for anyone.
      {"\x7f"
       "a\x7f",
       "\x7f"
       "a\x7f",
       "\x7f"
       "a\x7f",
       "\x7f"
       "a\x7f"},
      {"\u00a0a\u00a0", "\u00a0a\u00a0", "\u00a0a\u00a0", "\u00a0a\u00a0"},
      {"　中文　", "　中文　", "　中文　", "　中文　"},
      {" \t\n", "", "", "\n"},
  };
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(c.text);
    EXPECT_EQ(ascii::TrimControlsAndSpaces(c.text), c.controls_and_spaces) << shown;
    EXPECT_EQ(ascii::TrimWhiteSpace(c.text), c.white_space) << shown;
    EXPECT_EQ(ascii::TrimSpacesAndTabs(c.text), c.spaces_and_tabs) << shown;
  }
  // Where char is signed, codes from 128 up become negative here, so a plain signed comparison
  // with 32 would wrongly take them for controls.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_EQ(ascii::IsControlOrSpace(c), code <= 32) << code;
    EXPECT_EQ(ascii::IsWhiteSpace(c), code == ' ' || (code >= '\t' && code <= '\r')) << code;
    EXPECT_EQ(ascii::IsSpaceOrTab(c), code == ' ' || code == '\t') << code;
  }
}

TEST(AsciiText, LetterCaseIsIgnoredForAsciiLettersOnly) {
  // U+212A is the Kelvin sign, whose Unicode lower case is "k", so full Unicode folding would fail
  // that case. "@" and "`" are 32 apart, like "[" and "{".
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  } const cases[] = {
      {"", "", true},
      {"Document", "dOCUMENT", true},
      {"JavaScript:", "javascript:", true},
      {"a[", "A{", false},  // '[' and '{' are 32 apart, but no letters
      {"@", "`", false},
      {"Ä", "ä", false},
      {"\u212a", "k", false},
      {"length", "lengths", false},
      {"a\0B"s, "A\0b"s, true},
  };
  // Compared both ways round, so the answer cannot depend on which side is the longer or the
  // upper-case one.
  for (const auto& c : cases) {
    EXPECT_EQ(ascii::EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ascii::EqualIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  EXPECT_EQ(ascii::Lower("ABC xyz [@] ÄÖ"), "abc xyz [@] ÄÖ");
  EXPECT_TRUE(ascii::StartsWithIgnoringCase("JavaScript:x", "javascript:"));
  // A text shorter than the prefix is no match, even when all of it agrees.
  EXPECT_FALSE(ascii::StartsWithIgnoringCase("javascript", "javascript:"));
  EXPECT_TRUE(ascii::IsAscii("a\x7f"));
  EXPECT_FALSE(ascii::IsAscii("a中"));
}

}  // namespace

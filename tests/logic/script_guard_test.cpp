/*
 * Runs three string functions of the script guard over tables of input and expected result:
 * trimming, refusal of scripts, and recognition of script addresses. The cases share no state, and
 * the expectations don't stop a loop, so one run reports every row that fails.
 */
#include "console/ScriptGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(ScriptGuard, TrimRemovesCodesUpToSpaceOnly) {
  // These are std::string and not const char* because one row holds a zero byte: the s suffix
  // keeps all four characters of "\x01\x1f \0", where a C string would end before the zero.
  struct Case {
    std::string text;
    std::string trimmed;
  } const cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\x01\x1f \0"s, ""},
      {"  alert(1)\n", "alert(1)"},
      {"\talert( 1 )\t", "alert( 1 )"},
      // Code 127 and a full-width space are above 32 and stay.
      {"\x7f"
       "a\x7f",
       "\x7f"
       "a\x7f"},
      {"　a　", "　a　"},
      {" 中文 ", "中文"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_guard::Trim(c.text), c.trimmed) << testing::PrintToString(c.text);
  }
}

// The match is a case-sensitive search anywhere in the text: "mywindow.closeAll()" contains
// "window.close" and is refused, while the space in "window. close()" breaks the match.
TEST(ScriptGuard, RefusesWindowCloseAsWrittenOnly) {
  struct Case {
    const char* script;
    bool refused;
  } const cases[] = {
      {"window.close()", true},      {"mywindow.closeAll()", true}, {"if(x)window.close", true},
      {"WINDOW.CLOSE()", false},     {"Window.close()", false},     {"self.close()", false},
      {"window.top.close()", false}, {"window['close']()", false},  {"window. close()", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_guard::IsRefused(c.script), c.refused) << c.script;
  }
}

// Case, leading blanks, and tabs or line breaks inside the scheme don't matter, but the colon
// does, and the scheme must come first.
TEST(ScriptGuard, TellsScriptUrlsFromPages) {
  struct Case {
    const char* url;
    bool script;
  } const cases[] = {
      {"javascript:alert(1)", true}, {"JavaScript:void(0)", true},
      {"  javascript:x", true},      {"java\tscr\nipt:x", true},
      {"javascript", false},         {"http://a.test/javascript:x", false},
      {"about:blank", false},        {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_guard::IsScriptUrl(c.url), c.script) << testing::PrintToString(c.url);
  }
}

}  // namespace

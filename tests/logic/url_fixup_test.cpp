#include "browser/UrlFixup.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct FixupCase {
  std::string typed;
  // No value differs from an empty one: "javascript:" is a script address with empty code, while
  // "javascript" is no script address at all.
  std::optional<std::string> expected;
};

TEST(UrlFixup, TypedTextBecomesAnAddressTheEngineLoads) {
  const FixupCase cases[] = {
      {"", std::nullopt},
      {"   \t\n ", std::nullopt},
      {"  http://example.com/a  ", "http://example.com/a"},
      {"https://example.com", "https://example.com"},
      {"about:blank", "about:blank"},
      {"file:///tmp/a.html", "file:///tmp/a.html"},
      {"data:text/html,<b>x</b>", "data:text/html,<b>x</b>"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"JavaScript:void(0)", "JavaScript:void(0)"},
      {"mailto:110", "mailto:110"},
      {"example.com", "http://example.com"},
      {"example.com/a/b?c=1#d", "http://example.com/a/b?c=1#d"},
      {"localhost:8080", "http://localhost:8080"},
      {"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      {"localhost:8080?q", "http://localhost:8080?q"},
      {"//example.com/x", "http://example.com/x"},
      {"/tmp/a b.html", "file:///tmp/a%20b.html"},
      {"/tmp/测试.html", "file:///tmp/%E6%B5%8B%E8%AF%95.html"},
      {"/tmp/a#b.html", "file:///tmp/a%23b.html"},
      {"foo:bar", "foo:bar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browser::FixupUrl(c.typed), c.expected) << "typed: \"" << c.typed << "\"";
  }
}

// Only complete escapes are decoded: in "100%25%zz%4" the %25 becomes '%', and %zz and %4 stay,
// giving "100%%zz%4". Tabs and line breaks are dropped from the code as well as from the scheme.
TEST(UrlFixup, ScriptAddressGivesItsCodeDecoded) {
  const FixupCase cases[] = {
      {"javascript:alert(%22x%22)", "alert(\"x\")"},
      {" JavaScript:void(0) ", "void(0)"},
      {"java\tscr\nipt:a\tb", "ab"},
      {"javascript:100%25%zz%4", "100%%zz%4"},
      {"javascript:%E6%B5%8B", "测"},
      {"javascript:", ""},
      {"http://a.test/javascript:x", std::nullopt},
      {"javascript", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browser::ScriptUrlCode(c.typed), c.expected) << testing::PrintToString(c.typed);
  }
}

TEST(UrlFixup, HomeRelativePathIsAFileInTheHomeFolder) {
  const std::string home = g_get_home_dir();
  const auto url = browser::FixupUrl("~/pages/a.html");
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with("file://")) << *url;
  EXPECT_TRUE(url->ends_with("/pages/a.html")) << *url;
  // Looks only for the last folder of the home path, "ann" for "/home/ann", not for the whole
  // path.
  EXPECT_NE(url->find(home.substr(home.rfind('/') + 1)), std::string::npos) << *url;
}

}  // namespace

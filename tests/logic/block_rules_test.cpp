#include "browser/BlockRules.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct MatchCase {
  std::string pattern;
  std::string url;
  bool blocked;
};

// Each pattern against whole URLs: a wildcard spans any run (slashes included, or nothing), the
// other characters stand for themselves, and the match is anchored at both ends. The filters are
// tried with GLib's regular expressions, case-insensitive as the engine's rules are by default;
// the engine's own matching is tried in the engine tests.
const MatchCase kMatches[] = {
    {"*.png", "http://a.example/pic.png", true},
    {"*.png", "https://a.example/deep/path/pic.png", true},
    {"*.png", "http://a.example/pic.png?v=2", false},
    {"*.png", "http://a.example/pic_png", false},  // the dot is a dot
    {"*.png*", "http://a.example/pic.png?v=2", true},
    {"*.PNG", "http://a.example/pic.png", true},  // ASCII case is ignored
    {"*://ads.example/*", "http://ads.example/banner.js", true},
    {"*://ads.example/*", "https://ads.example/", true},
    {"*://ads.example/*", "https://notads.example/x", false},
    {"*://ads.example/*", "https://ads.example.org/x", false},
    {"*://ADS.example/*", "https://ads.example/x", true},
    {"https://cdn.example/lib.js", "https://cdn.example/lib.js", true},
    {"https://cdn.example/lib.js", "http://cdn.example/lib.js", false},
    {"https://cdn.example/lib.js", "https://cdn.example/lib.js?x", false},
    {"https://cdn.example/lib.js", "https://cdn.example/lib.jsx", false},
    {"*", "data:image/png;base64,AAAA", true},
    {"a*b*c", "abc", true},
    {"a*b*c", "aXbYc", true},
    {"a*b*c", "aXbYcZ", false},
    {"a**c", "ac", true},
    {"*/a+b(1)[2]{3}|$^?\\", "http://h.example/a+b(1)[2]{3}|$^?\\", true},
    {"*/a+b*", "http://h.example/aab", false},  // + is no repeat
    {"*/é.png", "http://h.example/%C3%A9.png", true},
    {"*/é.png", "http://h.example/e.png", false},
};

TEST(BlockRules, UrlFiltersMatchWholeUrls) {
  for (const auto& c : kMatches) {
    const std::string filter = browser::UrlFilterOf(c.pattern);
    EXPECT_EQ(g_regex_match_simple(filter.c_str(), c.url.c_str(), G_REGEX_CASELESS,
                                   GRegexMatchFlags{}) != FALSE,
              c.blocked)
        << filter << " ~ " << c.url;
  }
}

TEST(BlockRules, UrlFiltersEscapeWhatTheEngineReadsAsRegex) {
  const struct {
    std::string pattern;
    std::string filter;
  } cases[] = {
      {"*.png", "^.*\\.png$"},
      {"https://cdn.example/lib.js", "^https://cdn\\.example/lib\\.js$"},
      {"a***b", "^a.*b$"},
      {"+?^$()[]{}|\\", "^\\+\\?\\^\\$\\(\\)\\[\\]\\{\\}\\|\\\\$"},
      {"*/测", "^.*/%E6%B5%8B$"},  // the engine takes ASCII alone
  };
  for (const auto& c : cases) EXPECT_EQ(browser::UrlFilterOf(c.pattern), c.filter) << c.pattern;
}

TEST(BlockRules, RuleListBlocksEachPattern) {
  const std::string json = browser::BlockRulesJson({"*.png", "*\"quoted\"*"});
  const std::unique_ptr<JsonParser, decltype(&g_object_unref)> parser(json_parser_new(),
                                                                      &g_object_unref);
  ASSERT_TRUE(json_parser_load_from_data(parser.get(), json.c_str(), -1, nullptr)) << json;
  JsonArray* rules = json_node_get_array(json_parser_get_root(parser.get()));
  ASSERT_EQ(json_array_get_length(rules), 2u);
  const char* expected[] = {"^.*\\.png$", "^.*\"quoted\".*$"};
  for (guint i = 0; i < 2; ++i) {
    JsonObject* rule = json_array_get_object_element(rules, i);
    EXPECT_STREQ(
        json_object_get_string_member(json_object_get_object_member(rule, "trigger"), "url-filter"),
        expected[i]);
    EXPECT_STREQ(
        json_object_get_string_member(json_object_get_object_member(rule, "action"), "type"),
        "block");
  }
}

}  // namespace

/*
 * Checks how the text for network emulation becomes settings and how settings become text again.
 * Throttles are read from a profile's name or three numbers, block patterns from a list, and input
 * that breaks a rule gives no value instead of a corrected one. Several tests send values both
 * ways, so a change to a parser usually needs its formatter changed too. The last test joins the
 * parts into the summary line.
 */
#include "emulation/Emulation.h"
#include "emulation/NetworkProfiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using browser::Throttle;
using List = std::vector<std::string>;

TEST(NetworkProfiles, ThrottlesAreReadByNameOrAsThreeFields) {
  // The fields are latency in milliseconds, then the down and up rates in kbit/s. Limits are
  // inclusive: 60000 passes and 60001 does not. Names must match exactly, case and spaces
  // included. The number of twenty nines is too large for 64 bits and must be refused, not wrapped
  // round into the range.
  struct Case {
    std::string text;
    std::optional<Throttle> throttle;
  } const cases[] = {
      {"3g", Throttle{2000, 400, 400}},
      {"slow-4g", Throttle{562, 1600, 750}},
      {"fast-4g", Throttle{165, 9000, 1500}},
      {"300:800:0", Throttle{300, 800, 0}},
      {"0:0:0", Throttle{0, 0, 0}},
      {"60000:10000000:10000000", Throttle{60000, 10000000, 10000000}},
      {"", std::nullopt},
      {"4g", std::nullopt},
      {"3G", std::nullopt},
      {" 3g", std::nullopt},
      {"60001:0:0", std::nullopt},
      {"0:10000001:0", std::nullopt},
      {"0:0:99999999999999999999", std::nullopt},
      {"-1:0:0", std::nullopt},
      {"0:-5:0", std::nullopt},
      {"+1:0:0", std::nullopt},
      {"1.5:0:0", std::nullopt},
      {"a:b:c", std::nullopt},
      {"300:800", std::nullopt},
      {"300:800:0:1", std::nullopt},
      {"300::0", std::nullopt},
      {"300:800:", std::nullopt},
      {"300 :800:0", std::nullopt},
      {"0x10:0:0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(emulation::ParseThrottle(c.text), c.throttle) << c.text;
}

TEST(NetworkProfiles, TheBarsFieldsTakeDigitsWithinTheirLimits) {
  // Spaces around the number are allowed here, unlike in ParseThrottle; a space inside it, as in
  // "1 000", is not.
  EXPECT_EQ(emulation::ParseLatency(" 562 "), 562);
  EXPECT_EQ(emulation::ParseLatency("60000"), 60000);
  EXPECT_EQ(emulation::ParseRate("0"), 0);
  EXPECT_EQ(emulation::ParseRate("10000000"), 10000000);
  for (const char* bad : {"", " ", "60001", "-1", "1e3", "五", "1 000"}) {
    EXPECT_EQ(emulation::ParseLatency(bad), std::nullopt) << bad;
  }
  for (const char* bad : {"", "10000001", "-1", "1.5"}) {
    EXPECT_EQ(emulation::ParseRate(bad), std::nullopt) << bad;
  }
}

TEST(NetworkProfiles, AThrottleIsNamedByItsProfileOrByItsValues) {
  // Goes through the profiles themselves, so a new one is checked without a change here: its word
  // must parse to its values, and its values must give its name back.
  for (const auto& profile : emulation::ThrottleProfiles()) {
    EXPECT_EQ(emulation::ParseThrottle(profile.word), profile.throttle) << profile.word;
    EXPECT_EQ(emulation::ThrottleText(profile.throttle), profile.name) << profile.word;
  }
  // A rate of 0 is shown as unlimited, but a latency of 0 is shown as 0.
  EXPECT_EQ(emulation::ThrottleText({300, 800, 0}), "限速 300 毫秒 ↓800 ↑不限 kbit/s");
  EXPECT_EQ(emulation::ThrottleText({0, 0, 100}), "限速 0 毫秒 ↓不限 ↑100 kbit/s");
}

TEST(NetworkProfiles, BlockPatternsAreOneWordOfPrintableText) {
  const std::string longest(emulation::kMaxPatternLength, 'a');
  // Characters, not bytes: 2,000 of them in three bytes each.
  std::string wide;
  for (std::size_t i = 0; i < emulation::kMaxPatternLength; ++i) wide += "图";
  for (const std::string& good :
       {std::string("*.png"), std::string("*://ads.example/*"),
        std::string("https://cdn.example/lib.js"), std::string("*"), longest, wide}) {
    EXPECT_TRUE(emulation::IsBlockPattern(good)) << good.substr(0, 40);
  }
  // Beside plain spaces and control characters these hold U+0085, the wide space U+3000 and a byte
  // that is not UTF-8. The literal before "b" is split because b is a hex digit and would be read
  // as part of the escape. The last two are one character too long.
  for (const std::string& bad :
       {std::string(""), std::string("a b"), std::string("*.png\t"), std::string("a\nb"),
        std::string("a\x7f"), std::string("a\xc2\x85"),
        std::string("a\xe3\x80\x80"
                    "b"),
        std::string("a\xff"), longest + "a", wide + "图"}) {
    EXPECT_FALSE(emulation::IsBlockPattern(bad)) << bad.substr(0, 40);
  }
}

TEST(NetworkProfiles, TheFieldsPatternsAreSplitAtLinesAndCommas) {
  // No patterns is a valid, empty list, while nullopt means an error: one bad pattern, such as "a
  // b", refuses the whole text. Empty pieces between separators are skipped.
  struct Case {
    const char* text;
    std::optional<List> patterns;
  } const cases[] = {
      {"", List{}},
      {" , \n", List{}},
      {"*.png", List{"*.png"}},
      {"*.png, *://ads.example/*", List{"*.png", "*://ads.example/*"}},
      {"*.png\n*.js\r\nhttps://cdn.example/lib.js\n",
       List{"*.png", "*.js", "https://cdn.example/lib.js"}},
      {"*.png,,\n\n *.gif ", List{"*.png", "*.gif"}},
      {"*.png, a b", std::nullopt},
      {"*.png\x01", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(emulation::ParseBlockPatterns(c.text), c.patterns) << c.text;
  }
  const List patterns{"*.png", "*://ads.example/*"};
  EXPECT_EQ(emulation::BlockPatternsText(patterns), "*.png, *://ads.example/*");
  EXPECT_EQ(emulation::ParseBlockPatterns(emulation::BlockPatternsText(patterns)), patterns);
}

TEST(NetworkProfiles, TheSummaryNamesTheNetworkAfterTheDevice) {
  emulation::Settings settings;
  // The parts come out in a fixed order, whatever the order they are set in: size, user agent,
  // throttle, offline, number of blocked patterns.
  settings.viewport = emulation::Size{390, 844};
  settings.network.throttle = Throttle{562, 1600, 750};
  settings.network.offline = true;
  settings.network.blocked = {"*.png", "*.js"};
  EXPECT_EQ(emulation::Summary(settings), "390 × 844 · 慢速 4G · 离线 · 拦截 2 条");
  // Taken by its place, so the expected name below depends on the order of the presets.
  settings.user_agent = emulation::UserAgentPresets()[3].value;
  settings.network.offline = false;
  settings.network.blocked.clear();
  settings.network.throttle = Throttle{100, 0, 0};
  EXPECT_EQ(emulation::Summary(settings),
            "390 × 844 · Safari（iPhone）· 限速 100 毫秒 ↓不限 ↑不限 kbit/s");
  // Everything else is left at its default and must add neither text nor a separator.
  emulation::Settings offline;
  offline.network.offline = true;
  EXPECT_EQ(emulation::Summary(offline), "离线");
}

}  // namespace

/*
 * Checks how the texts that describe an emulated device are read and shown again. Sizes, language
 * lists and colour schemes go through parsers that give no value for a text they refuse, and time
 * zone names through a yes-or-no check. The built-in presets are passed through the same functions
 * as typed text, and the summary is compared as one finished line.
 */
#include "emulation/Emulation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using emulation::ColorScheme;
using emulation::Settings;
using emulation::Size;

// The limits are tried from both sides: a width of 200 is read and 199 refused, a height of 4000
// is read and 4001 refused. Blanks around the numbers are allowed, but a sign, a fraction, a
// leading zero or a third number refuses the whole text.
TEST(Emulation, SizesAreReadWithinTheirRange) {
  struct Case {
    const char* text;
    std::optional<Size> size;
  } const cases[] = {
      {"390x844", Size{390, 844}},
      {"390×844", Size{390, 844}},
      {"1920X1080", Size{1920, 1080}},
      {" 200 x 4000 ", Size{200, 4000}},
      {"199x800", std::nullopt},
      {"800x4001", std::nullopt},
      {"0x0", std::nullopt},
      {"-390x844", std::nullopt},
      {"390x", std::nullopt},
      {"x844", std::nullopt},
      {"390", std::nullopt},
      {"390x844x2", std::nullopt},
      {"390.5x844", std::nullopt},
      {"00390x844", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(emulation::ParseSize(c.text), c.size) << c.text;
}

TEST(Emulation, EveryPresetIsASizeThatCanBeTyped) {
  for (const Size size : emulation::ViewportPresets()) {
    // SizeText puts a blank on each side of the × sign, so this round trip holds only while
    // ParseSize accepts both the sign and the blanks.
    EXPECT_EQ(emulation::ParseSize(emulation::SizeText(size)), size) << emulation::SizeText(size);
  }
  EXPECT_EQ(emulation::SizeText({390, 844}), "390 × 844");
}

// One bad tag refuses the whole list instead of being dropped: "zh-CN," ends in an empty tag and
// gives nullopt, not a list of one. Blanks around a tag are cut off, while a blank inside it
// refuses the list.
TEST(Emulation, LanguageListsAreReadTagByTag) {
  using List = std::vector<std::string>;
  struct Case {
    const char* text;
    std::optional<List> languages;
  } const cases[] = {
      {"zh-CN", List{"zh-CN"}},
      {"zh-CN,en-US", List{"zh-CN", "en-US"}},
      {" de-DE , en ", List{"de-DE", "en"}},
      {"zh-Hant-TW", List{"zh-Hant-TW"}},
      {"es-419", List{"es-419"}},
      {"", std::nullopt},
      {"zh-CN,", std::nullopt},
      {",en", std::nullopt},
      {"en_US", std::nullopt},
      {"en-", std::nullopt},
      {"419", std::nullopt},
      {"en US", std::nullopt},
      {"toolonglang", std::nullopt},
      {"en;q=0.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(emulation::ParseLanguages(c.text), c.languages) << c.text;
}

TEST(Emulation, TimeZonesAreNamesOfTheDatabase) {
  for (const char* name : {"Asia/Shanghai", "America/New_York", "Europe/Berlin", "UTC",
                           "America/Argentina/Buenos_Aires", "Etc/GMT+8"}) {
    EXPECT_TRUE(emulation::IsTimeZoneName(name)) << name;
  }
  // Offsets and POSIX rules such as CST-8 are no database names. As those names look like paths,
  // texts with an empty part or with leading dots are tried too.
  for (const char* text : {"", "Mars/Olympus_Mons", "+08:00", "-05", "CST-8", "Asia/", "/UTC",
                           "../../etc/passwd", "Asia//Tokyo", "asia shanghai"}) {
    EXPECT_FALSE(emulation::IsTimeZoneName(text)) << text;
  }
}

TEST(Emulation, ColorSchemesAreLightOrDark) {
  EXPECT_EQ(emulation::ParseColorScheme("light"), ColorScheme::Light);
  EXPECT_EQ(emulation::ParseColorScheme("dark"), ColorScheme::Dark);
  // The match is exact, down to the case of the first letter.
  for (const char* text : {"", "Dark", "system", "auto"}) {
    EXPECT_EQ(emulation::ParseColorScheme(text), std::nullopt) << text;
  }
}

TEST(Emulation, TheSummaryNamesWhatDiffersFromTheDefault) {
  EXPECT_EQ(emulation::Summary({}), "");
  Settings phone;
  phone.viewport = Size{390, 844};
  // Bound to the order of the presets: the fourth must be the one named in the summary below.
  phone.user_agent = emulation::UserAgentPresets()[3].value;
  phone.color_scheme = ColorScheme::Dark;
  EXPECT_EQ(emulation::Summary(phone), "390 × 844 · Safari（iPhone）· 深色");
  Settings light;
  light.color_scheme = ColorScheme::Light;
  EXPECT_EQ(emulation::Summary(light), "浅色");
  Settings own_agent;
  own_agent.user_agent = "Bot/1.0 <b>";
  // An agent that is no preset appears with its whole text, unescaped: the summary is plain text,
  // not HTML.
  EXPECT_EQ(emulation::Summary(own_agent), "Bot/1.0 <b>");
  Settings place;
  place.languages = {"ja-JP", "en"};
  place.time_zone = "Asia/Tokyo";
  EXPECT_EQ(emulation::Summary(place), "ja-JP, en · Asia/Tokyo");
}

TEST(Emulation, EveryPresetUserAgentIsKnownByItsName) {
  for (const auto& preset : emulation::UserAgentPresets()) {
    // Looks the name up by value, so two presets with one value but different names would fail
    // here.
    EXPECT_EQ(emulation::UserAgentName(preset.value), preset.name);
  }
  EXPECT_EQ(emulation::UserAgentName("Bot/1.0"), std::nullopt);
}

}  // namespace

/*
 * Turns what a user writes for page emulation (size, colour scheme, languages, time zone) into
 * checked values, and turns such values back into text for display. The parsers report bad input
 * as nullopt or false and leave the wording of a message to their caller. The preset lists are
 * built at first use and handed out by reference. Summary brings the text functions together,
 * joining the settings that are in force into one line.
 */
#include "emulation/Emulation.h"

#include "emulation/NetworkProfiles.h"
#include "emulation/TextLists.h"

#include <glib.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace emulation {
namespace {

// A side written in plain digits, within range.
std::optional<int> Side(std::string_view text) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "80a" yields 80 with `end` short
  // of the text; comparing `end` is what refuses it.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < kMinSide || value > kMaxSide) return std::nullopt;
  return value;
}

bool IsAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Checks the tag part by part between hyphens: 1 to 8 characters each, letters alone in the first,
// letters or digits in the rest. "zh-CN" passes; "en-" fails because the part after its hyphen is
// empty. This tests the shape only, not whether the language exists.
bool IsLanguageTag(std::string_view tag) {
  bool first = true;
  while (true) {
    const auto hyphen = tag.find('-');
    const std::string_view part = tag.substr(0, hyphen);
    if (part.empty() || part.size() > 8) return false;
    for (char c : part) {
      if (first ? !IsAlpha(c) : !IsAlnum(c)) return false;
    }
    first = false;
    if (hyphen == std::string_view::npos) return true;
    tag.remove_prefix(hyphen + 1);
  }
}

}  // namespace

const std::vector<Size>& ViewportPresets() {
  static const std::vector<Size> presets{{1920, 1080}, {1366, 768}, {1280, 800}, {1024, 768},
                                         {768, 1024},  {414, 896},  {390, 844},  {360, 800}};
  return presets;
}

std::optional<Size> ParseSize(const std::string& text) {
  // The first separator found decides the split: "1280x800" is cut at index 4 into "1280" and
  // "800". The sign × takes two bytes in UTF-8, so the height starts after between.size(), not
  // after one. A second separator ends up in a side and is refused there.
  for (std::string_view between : {"×", "x", "X"}) {
    const auto at = text.find(between);
    if (at == std::string::npos) continue;
    const auto width = Side(std::string_view(text).substr(0, at));
    const auto height = Side(std::string_view(text).substr(at + between.size()));
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
  }
  return std::nullopt;
}

std::string SizeText(Size size) {
  return std::to_string(size.width) + " × " + std::to_string(size.height);
}

const std::vector<UserAgentPreset>& UserAgentPresets() {
  static const std::vector<UserAgentPreset> presets{
      {"Chrome（Windows）",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/131.0.0.0 Safari/537.36"},
      {"Firefox（Windows）",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:133.0) Gecko/20100101 Firefox/133.0"},
      {"Safari（macOS）",
       "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
       "Gecko) Version/18.2 Safari/605.1.15"},
      {"Safari（iPhone）",
       "Mozilla/5.0 (iPhone; CPU iPhone OS 18_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
       "like Gecko) Version/18.2 Mobile/15E148 Safari/604.1"},
      {"Chrome（Android）",
       "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/131.0.0.0 Mobile Safari/537.36"},
  };
  return presets;
}

std::optional<std::string> UserAgentName(const std::string& user_agent) {
  for (const auto& preset : UserAgentPresets()) {
    if (user_agent == preset.value) return preset.name;
  }
  return std::nullopt;
}

std::optional<ColorScheme> ParseColorScheme(const std::string& text) {
  if (text == "light") return ColorScheme::Light;
  if (text == "dark") return ColorScheme::Dark;
  return std::nullopt;
}

const char* ColorSchemeText(ColorScheme scheme) {
  switch (scheme) {
    case ColorScheme::Light:
      return "浅色";
    case ColorScheme::Dark:
      return "深色";
    // System leaves the switch and shares the final return with values outside the enum.
    case ColorScheme::System:
      break;
  }
  return "跟随系统";
}

const std::vector<std::string>& LanguagePresets() {
  static const std::vector<std::string> presets{"zh-CN", "en-US", "ja-JP", "de-DE"};
  return presets;
}

std::optional<std::vector<std::string>> ParseLanguages(const std::string& text) {
  std::vector<std::string> languages;
  for (const std::string_view tag : Items(text, ",")) {
    if (!IsLanguageTag(tag)) return std::nullopt;
    languages.emplace_back(tag);
  }
  return languages;
}

std::string LanguagesText(const std::vector<std::string>& languages) {
  return CommaList(languages);
}

bool IsTimeZoneName(const std::string& text) {
  // Names are parts of letters, digits, '_', '-' and '+' between slashes, each beginning with a
  // letter: no offsets, no rule strings, no paths out of the database's folder.
  std::string_view rest = text;
  // This check has to come before the text is joined to the folder: an absolute path would replace
  // the folder and ".." would climb out of it. Both fail here, the first through its empty first
  // part, the second because it starts with no letter.
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || !IsAlpha(part.front())) return false;
    for (char c : part) {
      if (!IsAlnum(c) && c != '_' && c != '-' && c != '+') return false;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // A zone file of this system's database; GLib would also take rule strings such as "CST-8".
  const char* folder = g_getenv("TZDIR");
  std::ifstream zone(
      std::filesystem::path(folder && *folder ? folder : "/usr/share/zoneinfo") / text,
      std::ios::binary);
  // A name of the right shape must also open as a zone file. A missing file, or a folder such as
  // "Asia", yields no four bytes, so the read fails and the name is refused.
  char magic[4] = {};
  return zone.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "TZif";
}

std::string Summary(const Settings& settings) {
  std::string line;
  // Parts between middle dots; a full-width bracket brings its own space.
  const auto add = [&line](const std::string& part) {
    // For a 390 by 844 viewport, the iPhone preset and the dark scheme the line becomes "390 × 844
    // · Safari（iPhone）· 深色": the second dot has no space before it because the line ends with "）"
    // by then.
    if (!line.empty()) line += line.ends_with("）") ? "· " : " · ";
    line += part;
  };
  if (settings.viewport) add(SizeText(*settings.viewport));
  if (!settings.user_agent.empty()) {
    // A user agent that equals no preset exactly is shown in full.
    add(UserAgentName(settings.user_agent).value_or(settings.user_agent));
  }
  if (settings.color_scheme != ColorScheme::System) add(ColorSchemeText(settings.color_scheme));
  if (!settings.languages.empty()) add(LanguagesText(settings.languages));
  if (!settings.time_zone.empty()) add(settings.time_zone);
  for (const auto& part : NetworkSummaryParts(settings.network)) add(part);
  return line;
}

}  // namespace emulation

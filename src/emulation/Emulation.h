// What a tester sets for a page: its viewport, user agent, colour scheme, languages, time zone
// and network, the values offered for each, how they are read from text, and the line that says
// what differs from the program's default.
#pragma once

#include "browser/NetworkConditions.h"

#include <optional>
#include <string>
#include <vector>

namespace emulation {

// A viewport's side in CSS pixels, from the smallest phone to the largest screen we offer.
inline constexpr int kMinSide = 200;
inline constexpr int kMaxSide = 4000;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The sizes offered besides following the window: desktops, a tablet upright, phones.
const std::vector<Size>& ViewportPresets();

// "390x844" (also with "×" or "X" between the sides, and with spaces around it), each side
// within kMinSide..kMaxSide; none otherwise.
std::optional<Size> ParseSize(const std::string& text);
// "390 × 844".
std::string SizeText(Size size);

// A user agent offered by name.
struct UserAgentPreset {
  const char* name;   // "Safari（iPhone）"
  const char* value;  // the string a page gets
};
const std::vector<UserAgentPreset>& UserAgentPresets();
// The preset's name for a user agent string, or none for a string of the tester's own.
std::optional<std::string> UserAgentName(const std::string& user_agent);

enum class ColorScheme { System, Light, Dark };
// "light" or "dark".
std::optional<ColorScheme> ParseColorScheme(const std::string& text);
// "跟随系统", "浅色", "深色".
const char* ColorSchemeText(ColorScheme scheme);

// The languages offered by name, the page's first choice first.
const std::vector<std::string>& LanguagePresets();
// "zh-CN,en-US" (spaces around the commas allowed): language tags, each a letter subtag and
// letter-or-digit subtags of at most eight characters, joined by hyphens; none for an empty
// list or a malformed tag.
std::optional<std::vector<std::string>> ParseLanguages(const std::string& text);
// "zh-CN, en-US".
std::string LanguagesText(const std::vector<std::string>& languages);

// Whether the text names a zone of the IANA time zone database on this system
// ("Asia/Shanghai", "UTC"); offsets and rule strings such as "+08:00" are not names.
bool IsTimeZoneName(const std::string& text);

// Everything that a page may be given differently from the program's default. Empty strings
// and lists, System and no size are the defaults: the window's size, the engine's own user
// agent, the desktop's scheme, languages and time zone, and the real network.
struct Settings {
  std::optional<Size> viewport;
  std::string user_agent;
  ColorScheme color_scheme = ColorScheme::System;
  std::vector<std::string> languages;
  std::string time_zone;
  browser::NetworkConditions network;
  bool operator==(const Settings&) const = default;
};

// One line of what differs from the default, in the bar's terms ("390 × 844 · Safari（iPhone）·
// 深色 · 慢速 4G · 离线 · 拦截 2 条"), the network's part after the device's, or empty when
// nothing differs. A string of the tester's own is shown as it is.
std::string Summary(const Settings& settings);

}  // namespace emulation

/*
 * Turns a tester's text into throttles and block patterns, and turns those back into the text
 * shown. Numbers pass through one strict digit reader, so a whole link and a single field obey the
 * same limits. A parser gives none for the whole text as soon as one part is bad, so a half-read
 * value never gets out. Profiles are looked up in one table, by word when reading and by values
 * when naming.
 */
#include "emulation/NetworkProfiles.h"

#include "emulation/TextLists.h"

#include <glib.h>

#include <string_view>

namespace emulation {
namespace {

// Decimal digits alone, from 0 to `high`: no sign, no point, no spaces.
std::optional<int> Digits(std::string_view text, int high) {
  // GLib's reader takes the whole string; a field is short, and a long run of digits is over
  // any limit anyway.
  if (text.empty() || text.size() > 12) return std::nullopt;
  // GLib reads up to a NUL, and the view may be a slice of a longer text, so the field is copied
  // out first.
  const std::string copy(text);
  guint64 value = 0;
  if (!g_ascii_string_to_unsigned(copy.c_str(), 10, 0, static_cast<guint64>(high), &value,
                                  nullptr)) {
    return std::nullopt;
  }
  // The value is at most `high`, itself an int, so the cast loses nothing.
  return static_cast<int>(value);
}

std::string RateText(int kbits) {
  return kbits == 0 ? std::string("不限") : std::to_string(kbits);
}

}  // namespace

const std::vector<ThrottleProfile>& ThrottleProfiles() {
  static const std::vector<ThrottleProfile> profiles{
      {"3g", "3G", {2000, 400, 400}},
      {"slow-4g", "慢速 4G", {562, 1600, 750}},
      {"fast-4g", "快速 4G", {165, 9000, 1500}},
  };
  return profiles;
}

std::optional<browser::Throttle> ParseThrottle(const std::string& text) {
  for (const auto& profile : ThrottleProfiles()) {
    if (text == profile.word) return profile.throttle;
  }
  std::string_view rest = text;
  const auto first = rest.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  // In "300:800:0" the colons stand at 3 and 7, which gives "300", "800" and "0". A third colon
  // would stay in the last field, where Digits refuses it.
  const auto second = rest.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto latency = Digits(rest.substr(0, first), kMaxLatencyMs);
  const auto down = Digits(rest.substr(first + 1, second - first - 1), kMaxRateKbits);
  const auto up = Digits(rest.substr(second + 1), kMaxRateKbits);
  if (!latency || !down || !up) return std::nullopt;
  return browser::Throttle{*latency, *down, *up};
}

std::optional<int> ParseLatency(const std::string& text) {
  return Digits(Trimmed(text), kMaxLatencyMs);
}

std::optional<int> ParseRate(const std::string& text) {
  return Digits(Trimmed(text), kMaxRateKbits);
}

std::string ThrottleText(const browser::Throttle& throttle) {
  for (const auto& profile : ThrottleProfiles()) {
    // Values decide, not how the link was written: "562:1600:750" typed by hand is shown as "慢速
    // 4G".
    if (throttle == profile.throttle) return profile.name;
  }
  return "限速 " + std::to_string(throttle.latency_ms) + " 毫秒 ↓" + RateText(throttle.down_kbits) +
         " ↑" + RateText(throttle.up_kbits) + " kbit/s";
}

bool IsBlockPattern(const std::string& pattern) {
  // This check must come before the walk below, which trusts each lead byte for the step to the
  // next character. It also refuses a NUL inside the pattern, so the walk sees all of it.
  if (pattern.empty() ||
      !g_utf8_validate(pattern.data(), static_cast<gssize>(pattern.size()), nullptr)) {
    return false;
  }
  std::size_t characters = 0;
  for (const char* at = pattern.c_str(); *at; at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    // Blanks of every script (U+3000 too), and controls, C1 among them.
    if (g_unichar_isspace(c) || g_unichar_iscntrl(c)) return false;
    // Counts characters, not bytes: the 2000th still passes and the 2001st fails.
    if (++characters > kMaxPatternLength) return false;
  }
  return true;
}

std::optional<std::vector<std::string>> ParseBlockPatterns(const std::string& text) {
  std::vector<std::string> patterns;
  for (const std::string_view item : Items(text, ",\r\n")) {
    // A line end of "\r\n" leaves an empty item between its two characters, and so does a trailing
    // comma.
    if (item.empty()) continue;
    if (!IsBlockPattern(std::string(item))) return std::nullopt;
    patterns.emplace_back(item);
  }
  return patterns;
}

std::string BlockPatternsText(const std::vector<std::string>& patterns) {
  return CommaList(patterns);
}

std::vector<std::string> NetworkSummaryParts(const browser::NetworkConditions& network) {
  std::vector<std::string> parts;
  if (network.throttle) parts.push_back(ThrottleText(*network.throttle));
  if (network.offline) parts.emplace_back("离线");
  if (!network.blocked.empty()) {
    parts.push_back("拦截 " + std::to_string(network.blocked.size()) + " 条");
  }
  return parts;
}

}  // namespace emulation

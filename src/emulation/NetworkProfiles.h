// The network a tester gives the pages: the named links to throttle to and a link of the
// tester's own, the URL patterns of requests that never leave, how each is read from text, and
// the names the bar and the summary line give them.
#pragma once

#include "browser/NetworkConditions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace emulation {

// A latency beyond a minute is no network a page is tried on.
inline constexpr int kMaxLatencyMs = 60000;
// 10 Gbit/s: faster than any link a page meets, and in bytes a second still an int.
inline constexpr int kMaxRateKbits = 10'000'000;
// Characters, as the tester counts them.
inline constexpr std::size_t kMaxPatternLength = 2000;

// What the bar offers besides the named profiles.
inline constexpr const char* kNoThrottleText = "不限速";
inline constexpr const char* kOwnThrottleText = "自定义...";

struct ThrottleProfile {
  const char* word;  // on the command line: "slow-4g"
  const char* name;  // in the bar and the summary line: "慢速 4G"
  browser::Throttle throttle;
};
// 3G, slow 4G and fast 4G, with the values the browsers' developer tools give them.
const std::vector<ThrottleProfile>& ThrottleProfiles();

// A profile's word ("3g") or "LATENCY_MS:DOWN_KBITS:UP_KBITS" ("300:800:0", 0 for a rate being
// unlimited); none for anything else, a negative field, a latency over kMaxLatencyMs or a rate
// over kMaxRateKbits.
std::optional<browser::Throttle> ParseThrottle(const std::string& text);
// One field of a link of the tester's own, in decimal digits (spaces around them allowed).
std::optional<int> ParseLatency(const std::string& text);
std::optional<int> ParseRate(const std::string& text);
// The profile's name for a throttle with a profile's values, or "限速 300 毫秒 ↓800 ↑不限 kbit/s".
std::string ThrottleText(const browser::Throttle& throttle);

// A pattern to block: not empty, UTF-8 without blanks or control characters, at most
// kMaxPatternLength characters.
bool IsBlockPattern(const std::string& pattern);
// The bar's field: patterns one per line or separated by commas, blanks around them and empty
// items left out; an empty list for an empty field, none when an item is not a pattern.
std::optional<std::vector<std::string>> ParseBlockPatterns(const std::string& text);
// The field's text for the patterns: "*.png, *://ads.example/*".
std::string BlockPatternsText(const std::vector<std::string>& patterns);

// The summary line's parts for the conditions, in the bar's terms: "慢速 4G", "离线", "拦截 2 条".
std::vector<std::string> NetworkSummaryParts(const browser::NetworkConditions& network);

}  // namespace emulation

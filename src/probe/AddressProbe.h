// How the public-address probe reads the pages of the two address services.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace address_probe {

// Paths of the two services under their configured scheme and host.
inline constexpr std::string_view kPrimaryPath = "/ip2city.asp";
inline constexpr std::string_view kFallbackPath = "/resources/tools/getpublicip.shtml";

// What marks the primary service's page as an answer.
inline constexpr std::string_view kMarker = "您的IP地址";

bool HasMarker(std::string_view markup);

// The primary page's address: what lies between the first "[" and the first "]" of the
// markup. Without a "[", everything before the first "]"; empty when "]" is missing or comes
// before the "[".
std::string ExtractAddress(std::string_view markup);

// Position of the first `what` in `text`, counted from 1 the way the program's 8-bit text form
// counts: one per ASCII character, two per other character (UTF-8 here). 0 when absent.
std::size_t NarrowPosition(std::string_view text, std::string_view what);

// True when the fallback page's markup is shown as the address: its first "." stands at
// position 1 to 5.
bool LooksLikeAddress(std::string_view markup);

}  // namespace address_probe

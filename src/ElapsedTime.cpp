/*
 * Formats the distance between two clock points as seconds with three decimals, whichever point is
 * later.
 */
#include "ElapsedTime.h"

#include <cstdio>

namespace elapsed {

std::string ElapsedTimeText(std::chrono::steady_clock::time_point start,
                            std::chrono::steady_clock::time_point now) {
  using std::chrono::milliseconds;
  const auto difference = now - start;
  const auto magnitude = difference < difference.zero() ? -difference : difference;
  // Rounds to the nearest millisecond: 1234.6 ms becomes 1235, printed as 1.235.
  const long long ms = std::chrono::round<milliseconds>(magnitude).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
  return std::string(text) + "秒";
}

}  // namespace elapsed

#include "status/ElapsedTime.h"

#include <cstdint>
#include <cstdio>
#include <ratio>

namespace elapsed {

std::string ElapsedTimeText(std::chrono::steady_clock::time_point start,
                            std::chrono::steady_clock::time_point now) {
  using Clock = std::chrono::steady_clock;
  // Readings far apart overflow the clock's signed tick count when subtracted; their distance
  // always fits unsigned, where the wrap-around subtraction gives it exactly.
  const auto from = static_cast<std::uint64_t>(start.time_since_epoch().count());
  const auto to = static_cast<std::uint64_t>(now.time_since_epoch().count());
  const std::uint64_t ticks = now >= start ? to - from : from - to;

  // Rounded to the nearest millisecond, halves to the even neighbour.
  static_assert(Clock::period::num == 1 && Clock::period::den % 1000 == 0);
  constexpr std::uint64_t kTicksPerMs = Clock::period::den / 1000;
  std::uint64_t ms = ticks / kTicksPerMs;
  const std::uint64_t rest = ticks % kTicksPerMs;
  if (2 * rest > kTicksPerMs || (2 * rest == kTicksPerMs && ms % 2 == 1)) ++ms;

  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  return std::string(text) + "秒";
}

}  // namespace elapsed

// The time panel's text against arbitrary pairs of clock readings.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "FuzzCheck.h"
#include "status/ElapsedTime.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Read(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::uint64_t value = 0;
  if (at < size) std::memcpy(&value, data + at, std::min<std::size_t>(8, size - at));
  return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two clock readings in the clock's own ticks, anywhere in its range.
  const Clock::time_point start{Clock::duration(Read(data, size, 0))};
  const Clock::time_point now{Clock::duration(Read(data, size, 8))};

  // The expected milliseconds, worked out in a wider type: the distance rounded to the
  // nearest millisecond, halves to the even neighbour.
  static_assert(std::is_same_v<Clock::period, std::nano>);
  const __int128 ticks = static_cast<__int128>(now.time_since_epoch().count()) -
                         static_cast<__int128>(start.time_since_epoch().count());
  const __int128 magnitude = ticks < 0 ? -ticks : ticks;
  __int128 ms = magnitude / 1'000'000;
  const __int128 remainder = magnitude % 1'000'000;
  if (remainder > 500'000 || (remainder == 500'000 && ms % 2 == 1)) ++ms;
  const std::string expected = std::to_string(static_cast<unsigned long long>(ms / 1000)) + "." +
                               std::to_string(1000 + static_cast<int>(ms % 1000)).substr(1) + "秒";

  const std::string text = elapsed::ElapsedTimeText(start, now);
  FUZZ_CHECK(text == expected);
  FUZZ_CHECK(elapsed::ElapsedTimeText(now, start) == text);
  return 0;
}

// The text of the time panel: how long ago the latest navigation command was given.
#pragma once

#include <chrono>
#include <string>

namespace elapsed {

// The time from `start` to `now` as whole seconds, a full stop, exactly three digits of
// milliseconds and "秒" ("75.250秒"), rounded to the millisecond. Minutes are counted in the
// seconds, not dropped. A negative difference shows its absolute value.
std::string ElapsedTimeText(std::chrono::steady_clock::time_point start,
                            std::chrono::steady_clock::time_point now);

}  // namespace elapsed

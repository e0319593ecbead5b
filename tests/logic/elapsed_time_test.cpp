#include "status/ElapsedTime.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ElapsedTimeText, WholeSecondsDotThreeDigitsOfMilliseconds) {
  const struct {
    Clock::duration elapsed;
    const char* text;
  } cases[] = {
      {0ms, "0.000秒"},
      {7ms, "0.007秒"},
      {2500ms, "2.500秒"},
      {59999ms, "59.999秒"},
      // Whole minutes stay in the seconds instead of wrapping.
      {60s, "60.000秒"},
      {75250ms, "75.250秒"},
      {3600500ms, "3600.500秒"},
      {25h + 1ms, "90000.001秒"},
      // Rounded to the nearest millisecond, also up into the next second.
      {1234400us, "1.234秒"},
      {1234600us, "1.235秒"},
      {1999600us, "2.000秒"},
  };
  const Clock::time_point start{1000h};
  for (const auto& c : cases) {
    EXPECT_EQ(elapsed::ElapsedTimeText(start, start + c.elapsed), c.text)
        << std::chrono::duration_cast<std::chrono::microseconds>(c.elapsed).count() << "us";
  }
}

TEST(ElapsedTimeText, NegativeDifferenceShowsItsAbsoluteValue) {
  const Clock::time_point start{1000h};
  EXPECT_EQ(elapsed::ElapsedTimeText(start, start - 2500ms), "2.500秒");
  EXPECT_EQ(elapsed::ElapsedTimeText(start, start - 75250ms), "75.250秒");
}

}  // namespace

namespace {

// Readings at the clock's two ends: their difference does not fit the clock's own tick count.
TEST(ElapsedTimeText, ReadingsAtTheClocksEndsDoNotOverflow) {
  const Clock::time_point lowest = Clock::time_point::min();
  const Clock::time_point highest = Clock::time_point::max();
  const std::string forward = elapsed::ElapsedTimeText(lowest, highest);
  EXPECT_EQ(forward, elapsed::ElapsedTimeText(highest, lowest));
  EXPECT_EQ(forward.substr(forward.size() - std::string("秒").size()), "秒");
  EXPECT_NE(forward.front(), '-');
}

}  // namespace

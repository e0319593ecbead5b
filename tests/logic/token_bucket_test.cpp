#include "proxy/TokenBucket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using proxy::TokenBucket;
using Clock = TokenBucket::Clock;

// One step on the bucket's clock: at `at`, spend `spend` bytes (or change the rate to `rate`),
// then the wait that the bucket asks for.
struct Step {
  std::chrono::milliseconds at;
  std::size_t spend = 0;
  std::optional<std::uint64_t> rate;
  std::chrono::milliseconds wait;
};

struct Case {
  std::string name;
  std::uint64_t rate;
  std::vector<Step> steps;
};

TEST(TokenBucket, WaitsForWhatWasSpentAtTheRate) {
  const std::vector<Case> cases = {
      {"unlimited never waits", 0, {{0ms, 1'000'000, {}, 0ms}, {1ms, 1'000'000, {}, 0ms}}},
      // 100 kB/s: a piece of 2,000 bytes is in the bucket at the start, not more.
      {"the first piece goes at once", 100'000, {{0ms, 2'000, {}, 0ms}}},
      {"debt is paid at the rate", 100'000, {{0ms, 12'000, {}, 100ms}, {50ms, 0, {}, 50ms}}},
      {"two senders share one link",
       100'000,
       {{0ms, 2'000, {}, 0ms}, {0ms, 5'000, {}, 50ms}, {0ms, 5'000, {}, 100ms}}},
      // An idle link keeps a piece, not the whole idle time's worth.
      {"idle time is not saved up", 100'000, {{10'000ms, 12'000, {}, 100ms}}},
      {"a slower rate holds from the change",
       100'000,
       {{0ms, 2'000, {}, 0ms}, {0ms, 0, 10'000, 0ms}, {0ms, 1'000, {}, 100ms}}},
      {"unlimited again forgives the debt", 100'000, {{0ms, 100'000, {}, 980ms}, {0ms, 0, 0, 0ms}}},
      {"limited after unlimited starts with a piece",
       0,
       {{0ms, 0, 100'000, 0ms}, {0ms, 2'000, {}, 0ms}, {0ms, 1'000, {}, 10ms}}},
  };
  for (const auto& test : cases) {
    const Clock::time_point start{};
    TokenBucket bucket(test.rate, start);
    for (const auto& step : test.steps) {
      const auto now = start + step.at;
      if (step.rate) bucket.SetRate(*step.rate, now);
      bucket.Spend(step.spend, now);
      EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(bucket.Wait(now)), step.wait)
          << test.name << " at " << step.at.count() << " ms";
    }
  }
}

TEST(TokenBucket, PiecesAreAboutTwentyMillisecondsOfTheLink) {
  EXPECT_EQ(TokenBucket(100'000).Piece(), 2'000u);
  EXPECT_EQ(TokenBucket(1'000).Piece(), 512u);           // never tiny
  EXPECT_EQ(TokenBucket(100'000'000).Piece(), 16'384u);  // never huge
  EXPECT_GT(TokenBucket(0).Piece(), 16'384u);
}

}  // namespace

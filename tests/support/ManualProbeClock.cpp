#include "support/ManualProbeClock.h"

#include <algorithm>

namespace test {

sigc::connection ManualProbeClock::Start(std::chrono::milliseconds delay,
                                         sigc::slot<void()> elapsed) {
  waits_.push_back(Wait{now_ + delay, std::move(elapsed)});
  return sigc::connection(waits_.back().elapsed);
}

void ManualProbeClock::Advance(std::chrono::milliseconds by) {
  const auto until = now_ + by;
  for (;;) {
    std::erase_if(waits_, [](const Wait& wait) { return wait.elapsed.empty(); });
    // The earliest, and of those the first started.
    const auto next = std::ranges::min_element(waits_, {}, &Wait::due);
    if (next == waits_.end() || next->due > until) break;
    now_ = next->due;
    // A copy runs: the wait itself ends here, and its connection with it.
    const sigc::slot<void()> elapsed = next->elapsed;
    waits_.erase(next);
    elapsed();
  }
  now_ = until;
}

std::vector<std::chrono::milliseconds> ManualProbeClock::Pending() const {
  std::vector<std::chrono::milliseconds> pending;
  for (const Wait& wait : waits_) {
    if (!wait.elapsed.empty()) pending.push_back(wait.due - now_);
  }
  std::ranges::sort(pending);
  return pending;
}

}  // namespace test

// A probe clock that stands still until the test moves it on.
#pragma once

#include "probe/ProbeClock.h"

#include <chrono>
#include <list>
#include <vector>

namespace test {

class ManualProbeClock : public ProbeClock {
 public:
  sigc::connection Start(std::chrono::milliseconds delay, sigc::slot<void()> elapsed) override;

  // Moves the clock on by `by`, calling every wait that falls due on the way at its own time,
  // earliest first; also a wait that one of them starts.
  void Advance(std::chrono::milliseconds by);

  // How long each pending wait has still to run, in the order they fall due.
  std::vector<std::chrono::milliseconds> Pending() const;

 private:
  struct Wait {
    std::chrono::milliseconds due;
    sigc::slot<void()> elapsed;
  };

  std::chrono::milliseconds now_{0};
  std::list<Wait> waits_;
};

}  // namespace test

// What the address probe's stages wait on for their pages: the main loop in the program, a
// clock that the test moves on by hand in the window tests.
#pragma once

#include <sigc++/connection.h>
#include <sigc++/functors/slot.h>

#include <chrono>
#include <memory>

class ProbeClock {
 public:
  virtual ~ProbeClock() = default;
  // Calls `elapsed` once, `delay` from now, unless the connection is disconnected first.
  virtual sigc::connection Start(std::chrono::milliseconds delay, sigc::slot<void()> elapsed) = 0;
};

// The main loop's timers; one clock for the whole run.
std::shared_ptr<ProbeClock> MainLoopProbeClock();

/*
 * Runs delays on GLib's main loop, through one shared clock made at the first call.
 */
#include "probe/ProbeClock.h"

#include <glibmm/main.h>

namespace {

class MainLoopClock final : public ProbeClock {
 public:
  sigc::connection Start(std::chrono::milliseconds delay, sigc::slot<void()> elapsed) override {
    return Glib::signal_timeout().connect(
        [elapsed]() mutable {
          elapsed();
          // False removes the timer, which would otherwise fire again after every delay.
          return false;
        },
        static_cast<unsigned>(delay.count()));
  }
};

}  // namespace

std::shared_ptr<ProbeClock> MainLoopProbeClock() {
  static const auto clock = std::make_shared<MainLoopClock>();
  return clock;
}

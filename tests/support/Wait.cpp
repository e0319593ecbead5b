/*
 * Turns the default main context from inside a test, until a condition holds, a deadline passes or
 * nothing is pending.
 */
#include "support/Wait.h"

#include <glibmm/main.h>

namespace test {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  auto context = Glib::MainContext::get_default();
  const auto end = std::chrono::steady_clock::now() + deadline;
  bool timed_out = false;
  // Wakes the blocking iteration at the deadline even when nothing else happens.
  auto timer = Glib::signal_timeout().connect(
      [&] {
        timed_out = true;
        return false;
      },
      static_cast<unsigned>(deadline.count()));
  while (!done()) {
    if (timed_out || std::chrono::steady_clock::now() >= end) {
      timer.disconnect();
      // Asked once more, since the condition may have come true in the last iteration.
      return done();
    }
    context->iteration(true);
  }
  // The timer's callback refers to locals of this call.
  timer.disconnect();
  return true;
}

void DrainEvents() {
  auto context = Glib::MainContext::get_default();
  while (context->pending()) context->iteration(false);
}

}  // namespace test

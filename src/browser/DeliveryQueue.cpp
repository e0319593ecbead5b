/*
 * Holds closures and runs them first in, first out, from a GLib idle turn or at once on request,
 * with a flag that keeps a nested call from starting a second drain.
 */
#include "browser/DeliveryQueue.h"

#include "browser/Guard.h"

#include <glibmm/main.h>

#include <utility>

namespace browser {

DeliveryQueue::~DeliveryQueue() {
  *alive_ = false;
  turn_.disconnect();
}

void DeliveryQueue::Post(std::function<void()> step) {
  steps_.push_back(std::move(step));
  if (delivering_ || turn_.connected()) return;
  turn_ = Glib::signal_idle().connect(
      [this] {
        turn_ = {};
        Deliver();
        return false;
      },
      kPriority);
}

void DeliveryQueue::Flush() {
  if (delivering_) return;
  turn_.disconnect();
  Deliver();
}

void DeliveryQueue::Deliver() {
  const auto alive = alive_;
  delivering_ = true;
  while (!steps_.empty()) {
    auto next = std::move(steps_.front());
    steps_.pop_front();
    Guarded(next);
    // The step may have destroyed this queue, so only the local flag is read here.
    if (!*alive) return;
  }
  delivering_ = false;
}

}  // namespace browser

// The order in which a control delivers its events: one step at a time, each to its end.
#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace browser {

class DeliveryQueue {
 public:
  DeliveryQueue() = default;
  DeliveryQueue(const DeliveryQueue&) = delete;
  DeliveryQueue& operator=(const DeliveryQueue&) = delete;
  ~DeliveryQueue();

  // Runs `step` now, or after the step that is running: every event's handlers run to their
  // end before the next event is delivered, even when a handler runs a nested main loop (a
  // modal box). A step that throws is handed to the error guard, and the next one runs. When
  // a step destroys the queue (its control goes), the steps still waiting are dropped.
  void Post(std::function<void()> step);
  // True while a step runs.
  bool Delivering() const { return delivering_; }

 private:
  std::deque<std::function<void()>> steps_;
  bool delivering_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace browser

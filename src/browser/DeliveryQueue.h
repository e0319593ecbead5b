// The order in which a control delivers its events: after the engine's signal that gave them
// has returned, one step at a time, each to its end, in the order they arose.
#pragma once

#include <sigc++/connection.h>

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

  // Runs `step` from the main loop once the caller has returned, after every step posted before
  // it: the engine's signals move the control's state at once and leave its handlers to run
  // here, outside the engine. The turn comes before GTK draws, so that a window shows what the
  // handlers changed in the same frame. Every step's handlers run to their end before the next
  // step, even when a handler runs a nested main loop (a modal box): the steps posted meanwhile
  // wait for it. A step that throws is handed to the error guard, and the next one runs. When a
  // step destroys the queue (its control goes), the steps still waiting are dropped.
  void Post(std::function<void()> step);
  // Runs the steps that wait, now: for the engine's questions whose answer cannot wait for the
  // main loop (a new window), so that the events before them still come first. Does nothing
  // while a step runs.
  void Flush();
  // True while a step runs.
  bool Delivering() const { return delivering_; }
  // Priority of the delivery turn: after the engine's messages, before GTK's redraw.
  static constexpr int kPriority = 115;

 private:
  void Deliver();

  std::deque<std::function<void()>> steps_;
  bool delivering_ = false;
  sigc::connection turn_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace browser

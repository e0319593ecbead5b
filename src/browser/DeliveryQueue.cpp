#include "browser/DeliveryQueue.h"

#include "browser/Guard.h"

#include <utility>

namespace browser {

DeliveryQueue::~DeliveryQueue() {
  *alive_ = false;
}

void DeliveryQueue::Post(std::function<void()> step) {
  steps_.push_back(std::move(step));
  if (delivering_) return;
  const auto alive = alive_;
  delivering_ = true;
  while (!steps_.empty()) {
    auto next = std::move(steps_.front());
    steps_.pop_front();
    Guarded(next);
    if (!*alive) return;
  }
  delivering_ = false;
}

}  // namespace browser

// The control's delivery order: a step posted while another runs waits for it, a step that
// throws does not stop the next, and a step that ends the control drops the rest.
#include "browser/DeliveryQueue.h"

#include <glibmm/exceptionhandler.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(DeliveryQueue, RunsEachStepToItsEndBeforeTheNext) {
  browser::DeliveryQueue queue;
  std::vector<std::string> order;
  queue.Post([&] {
    order.push_back("first begins");
    queue.Post([&] {
      order.push_back("second");
      queue.Post([&] { order.push_back("third"); });
    });
    EXPECT_TRUE(queue.Delivering());
    order.push_back("first ends");
  });
  EXPECT_FALSE(queue.Delivering());
  EXPECT_EQ(order, (std::vector<std::string>{"first begins", "first ends", "second", "third"}));
}

TEST(DeliveryQueue, AStepThatThrowsGoesToTheErrorHandlerAndTheNextRuns) {
  std::vector<std::string> handled;
  auto handler = Glib::add_exception_handler([&] {
    try {
      throw;
    } catch (const std::exception& error) {
      handled.push_back(error.what());
    }
  });
  browser::DeliveryQueue queue;
  bool next_ran = false;
  queue.Post([&] {
    queue.Post([&] { next_ran = true; });
    throw std::runtime_error("boom");
  });
  handler.disconnect();
  EXPECT_EQ(handled, std::vector<std::string>{"boom"});
  EXPECT_TRUE(next_ran);
}

TEST(DeliveryQueue, AStepThatDestroysTheQueueDropsTheSteps) {
  auto queue = std::make_unique<browser::DeliveryQueue>();
  bool later_ran = false;
  queue->Post([&] {
    queue->Post([&] { later_ran = true; });
    queue.reset();
  });
  EXPECT_EQ(queue, nullptr);
  EXPECT_FALSE(later_ran);
}

}  // namespace

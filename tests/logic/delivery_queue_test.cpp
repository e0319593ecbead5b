// The control's delivery order: a step runs on the main loop's turn after its poster has
// returned, in the order posted; a step posted while another runs waits for it; a step that
// throws does not stop the next; a step that ends the control drops the rest; and Flush
// delivers what waits at once, for the engine's questions that cannot wait.
#include "browser/DeliveryQueue.h"

#include <glib.h>
#include <glibmm/exceptionhandler.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs the default main context until nothing is ready.
void RunPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(DeliveryQueue, RunsStepsAfterThePosterHasReturnedEachToItsEndBeforeTheNext) {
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
  queue.Post([&] { order.push_back("posted after the first"); });
  order.push_back("poster returns");
  EXPECT_FALSE(queue.Delivering());
  RunPending();
  EXPECT_FALSE(queue.Delivering());
  EXPECT_EQ(order, (std::vector<std::string>{"poster returns", "first begins", "first ends",
                                             "posted after the first", "second", "third"}));
}

TEST(DeliveryQueue, ComesBeforeAnIdleStepOfTheToolkitsDrawingPriority) {
  browser::DeliveryQueue queue;
  std::vector<std::string> order;
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 20,
      [](gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back("redraw");
        return G_SOURCE_REMOVE;
      },
      &order, nullptr);
  queue.Post([&] { order.push_back("event"); });
  RunPending();
  EXPECT_EQ(order, (std::vector<std::string>{"event", "redraw"}));
}

TEST(DeliveryQueue, FlushDeliversWhatWaitsNowAndNotAgainOnTheTurn) {
  browser::DeliveryQueue queue;
  std::vector<std::string> order;
  queue.Post([&] { order.push_back("waiting"); });
  queue.Flush();
  order.push_back("after flush");
  RunPending();
  EXPECT_EQ(order, (std::vector<std::string>{"waiting", "after flush"}));
}

TEST(DeliveryQueue, FlushInsideAStepLeavesTheRestInOrder) {
  browser::DeliveryQueue queue;
  std::vector<std::string> order;
  queue.Post([&] {
    queue.Post([&] { order.push_back("second"); });
    queue.Flush();
    order.push_back("first ends");
  });
  RunPending();
  EXPECT_EQ(order, (std::vector<std::string>{"first ends", "second"}));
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
  RunPending();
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
  RunPending();
  EXPECT_EQ(queue, nullptr);
  EXPECT_FALSE(later_ran);
}

TEST(DeliveryQueue, AQueueDestroyedBeforeItsTurnRunsNothing) {
  bool ran = false;
  {
    browser::DeliveryQueue queue;
    queue.Post([&] { ran = true; });
  }
  RunPending();
  EXPECT_FALSE(ran);
}

}  // namespace

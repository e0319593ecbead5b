// Waiting for the engine or the toolkit: run the main loop until something holds, with a
// deadline. Never a fixed sleep.
#pragma once

#include <chrono>
#include <functional>

namespace test {

using namespace std::chrono_literals;

// Runs the default main context until `done` is true or the deadline passes; true when done.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = 10s);

// Runs the main context until nothing is pending (idle handlers, queued redraws).
void DrainEvents();

}  // namespace test

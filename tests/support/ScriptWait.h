// Running a script in a page and waiting for its answer, with a deadline.
#pragma once

#include "browser/Browser.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace test {

using namespace std::chrono_literals;

// A script started in a page. Its answer is kept in state that the run's completion shares, so
// that a completion coming after the test has given up and ended writes there, never into the
// stack of a finished test.
class ScriptWait {
 public:
  // Through the page window's ExecScript: the answer is the engine's outcome.
  static ScriptWait Exec(browser::HtmlWindow& window, const std::string& code);
  // Through Func::RunScript: the answer is true or false.
  static ScriptWait Run(browser::Browser& browser, const std::string& script);

  // Runs the main loop until the answer has come or the deadline has passed; true when it came.
  bool Wait(std::chrono::milliseconds deadline = 10s) const;

  // None until the answer has come; then whether the page ran the script without an error.
  std::optional<bool> Ran() const;
  // The engine's message for a failed ExecScript run.
  std::optional<std::string> Error() const;
  // How many times the completion was called, and whether the first call came before the run
  // had returned.
  int Answers() const;
  bool AnsweredAtOnce() const;

 private:
  struct State;
  explicit ScriptWait(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Func::RunScript and the wait in one: its answer, none when none came before the deadline.
std::optional<bool> RunAndWait(browser::Browser& browser, const std::string& script,
                               std::chrono::milliseconds deadline = 10s);

// What the expression gives in the browser's page, as text: thrown, it comes back in the
// engine's message. Empty when the page has no document or the script did not answer.
std::string PageValue(browser::Browser& target, const std::string& expression);

}  // namespace test

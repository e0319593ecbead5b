/*
 * Starts a script, keeps its answer in a shared State and lets the test wait for it. The
 * completion and the ScriptWait each own the State, so either may go first. Exec and Run set
 * returned right after their call, which tells an answer given inside the call from a later one.
 */
#include "support/ScriptWait.h"

#include "support/Wait.h"
#include "window/Func.h"

namespace test {

struct ScriptWait::State {
  bool returned = false;
  bool at_once = false;
  int answers = 0;
  std::optional<bool> ran;
  std::optional<std::string> error;

  void Answer(bool ok, const std::optional<std::string>& message) {
    // The first answer is kept; later ones only raise the count, which shows a completion called
    // twice.
    if (answers++ == 0) {
      at_once = !returned;
      ran = ok;
      error = message;
    }
  }
};

ScriptWait ScriptWait::Exec(browser::HtmlWindow& window, const std::string& code) {
  auto state = std::make_shared<State>();
  window.ExecScript(code, "javascript", [state](const std::optional<std::string>& error) {
    state->Answer(!error, error);
  });
  state->returned = true;
  return ScriptWait(std::move(state));
}

ScriptWait ScriptWait::Run(browser::Browser& browser, const std::string& script) {
  auto state = std::make_shared<State>();
  Func::RunScript(browser, script, [state](bool ran) { state->Answer(ran, std::nullopt); });
  state->returned = true;
  return ScriptWait(std::move(state));
}

bool ScriptWait::Wait(std::chrono::milliseconds deadline) const {
  return WaitFor([state = state_] { return state->answers > 0; }, deadline);
}

std::optional<bool> ScriptWait::Ran() const {
  return state_->ran;
}

std::optional<std::string> ScriptWait::Error() const {
  return state_->error;
}

int ScriptWait::Answers() const {
  return state_->answers;
}

bool ScriptWait::AnsweredAtOnce() const {
  return state_->at_once;
}

std::optional<bool> RunAndWait(browser::Browser& browser, const std::string& script,
                               std::chrono::milliseconds deadline) {
  const ScriptWait run = ScriptWait::Run(browser, script);
  // The result can be dropped: without an answer, Ran() is none.
  run.Wait(deadline);
  return run.Ran();
}

std::string PageValue(browser::Browser& target, const std::string& expression) {
  auto document = target.Document();
  if (!document || !document->AsHtmlDocument()) return {};
  // The completion hands back only an error, so the value travels as the text of a thrown one.
  const auto run = ScriptWait::Exec(*document->AsHtmlDocument()->ParentWindow(),
                                    "throw new Error('=' + String(" + expression + "))");
  if (!run.Wait() || !run.Error()) return {};
  // For 6 * 7 the message holds "Error: =42", and skipping the 8 characters of "Error: =" leaves
  // "42". An error such as "ReferenceError: Can't find variable" has no "=" there and gives an
  // empty string.
  const auto at = run.Error()->rfind("Error: =");
  return at == std::string::npos ? std::string() : run.Error()->substr(at + 8);
}

}  // namespace test

#include "support/MessageBoxes.h"

namespace test {
namespace {

std::vector<ui::MessageBoxCall>& Recorded() {
  static std::vector<ui::MessageBoxCall> recorded;
  return recorded;
}

bool& Answer() {
  static bool answer = false;
  return answer;
}

}  // namespace

void RecordMessageBoxes() {
  ui::SetMessageBoxInterceptor([](const ui::MessageBoxCall& call) { Recorded().push_back(call); });
  ui::SetQuestionAnswerer([](const ui::MessageBoxCall&) { return Answer(); });
}

void AnswerQuestions(bool yes) {
  Answer() = yes;
}

const std::vector<ui::MessageBoxCall>& MessageBoxes() { return Recorded(); }

void ClearMessageBoxes() {
  Recorded().clear();
  Answer() = false;
}

}  // namespace test

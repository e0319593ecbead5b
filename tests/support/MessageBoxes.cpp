#include "support/MessageBoxes.h"

#include <optional>
#include <utility>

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

std::vector<browser::PageDialog>& Dialogs() {
  static std::vector<browser::PageDialog> dialogs;
  return dialogs;
}

std::optional<browser::PageDialogAnswer> Dismiss(const browser::PageDialog&) {
  return browser::PageDialogAnswer{};
}

ui::PageDialogAnswerer& DialogAnswerer() {
  static ui::PageDialogAnswerer answerer = &Dismiss;
  return answerer;
}

}  // namespace

void RecordMessageBoxes() {
  ui::SetMessageBoxInterceptor([](const ui::MessageBoxCall& call) { Recorded().push_back(call); });
  ui::SetQuestionAnswerer([](const ui::MessageBoxCall&) { return Answer(); });
  ui::SetPageDialogAnswerer([](const browser::PageDialog& dialog) {
    Dialogs().push_back(dialog);
    return DialogAnswerer()(dialog);
  });
}

const std::vector<browser::PageDialog>& PageDialogs() {
  return Dialogs();
}

void AnswerPageDialogs(ui::PageDialogAnswerer answerer) {
  DialogAnswerer() = std::move(answerer);
}

void AnswerQuestions(bool yes) {
  Answer() = yes;
}

const std::vector<ui::MessageBoxCall>& MessageBoxes() {
  return Recorded();
}

void ClearMessageBoxes() {
  Recorded().clear();
  Answer() = false;
  Dialogs().clear();
  DialogAnswerer() = &Dismiss;
}

}  // namespace test

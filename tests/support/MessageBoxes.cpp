#include "support/MessageBoxes.h"

#include <optional>
#include <string>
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

std::vector<std::string>& SaveNames() {
  static std::vector<std::string> names;
  return names;
}

std::optional<std::string> CancelSave(const std::string&, const std::string&) {
  return std::nullopt;
}

ui::SaveAnswerer& SaveAnswerer() {
  static ui::SaveAnswerer answerer = &CancelSave;
  return answerer;
}

}  // namespace

void RecordMessageBoxes() {
  ui::SetSaveAnswerer([](const std::string& name, const std::string& folder) {
    SaveNames().push_back(name);
    return SaveAnswerer()(name, folder);
  });
  ui::SetMessageBoxInterceptor([](const ui::MessageBoxCall& call) { Recorded().push_back(call); });
  ui::SetQuestionAnswerer([](const ui::MessageBoxCall&) { return Answer(); });
  ui::SetPageDialogAnswerer([](const browser::PageDialog& dialog) {
    Dialogs().push_back(dialog);
    return DialogAnswerer()(dialog);
  });
}

const std::vector<std::string>& SaveQuestions() {
  return SaveNames();
}

void AnswerSaveQuestions(ui::SaveAnswerer answerer) {
  SaveAnswerer() = std::move(answerer);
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
  SaveNames().clear();
  SaveAnswerer() = &CancelSave;
}

}  // namespace test

/*
 * Puts recording answerers in place of the program's boxes, so that a test can read what was asked
 * and choose the reply. RecordMessageBoxes has to run first, as it installs the hooks. They note
 * requests in static lists and answer by what the test last set. Lists and settings are shared by
 * the whole process and last until ClearMessageBoxes, which empties the lists and restores the
 * defaults but leaves the hooks installed.
 */
#include "support/MessageBoxes.h"

#include "ui/Application.h"
#include "ui/LoginBox.h"

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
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

// Gives an answer with its default values, not an empty optional, which would leave the dialog
// open.
std::optional<browser::PageDialogAnswer> Dismiss(const browser::PageDialog&) {
  return browser::PageDialogAnswer{};
}

ui::PageDialogAnswerer& DialogAnswerer() {
  static ui::PageDialogAnswerer answerer = &Dismiss;
  return answerer;
}

// answer also holds the login's state: it is set while the login is open and null once answered or
// closed, so it is called at most once.
struct RecordedLogin {
  AskedLogin asked;
  std::function<void(const std::optional<browser::Login>&)> answer;
};

std::vector<std::shared_ptr<RecordedLogin>>& RecordedLogins() {
  static std::vector<std::shared_ptr<RecordedLogin>> logins;
  return logins;
}

std::function<LoginReply(const browser::LoginRequest&)>& LoginAnswerer() {
  static std::function<LoginReply(const browser::LoginRequest&)> answerer;
  return answerer;
}

// Records the login before the answerer runs, then replies within this call or leaves it open for
// AnswerOpenLogin. The returned function lets the control close the login, and does nothing once
// it is settled.
std::function<void()> AskLogin(Gtk::Window*, const browser::LoginRequest& request,
                               std::function<void(const std::optional<browser::Login>&)> answer) {
  auto recorded = std::make_shared<RecordedLogin>(RecordedLogin{{request}, std::move(answer)});
  RecordedLogins().push_back(recorded);
  const LoginReply reply = LoginAnswerer() ? LoginAnswerer()(request) : LoginReply::Cancel();
  if (reply.kind != LoginReply::Kind::LeaveOpen) {
    recorded->asked.answered = true;
    // Emptied before it is called, so that code reached from the callback finds the login settled
    // already.
    const auto answer_now = std::exchange(recorded->answer, nullptr);
    answer_now(reply.kind == LoginReply::Kind::Give ? std::optional(reply.login) : std::nullopt);
  }
  // Weak, so that the closing function does not keep the record alive: after ClearMessageBoxes has
  // dropped it, there is nothing left to close.
  const std::weak_ptr<RecordedLogin> weak = recorded;
  return [weak] {
    const auto closing = weak.lock();
    if (!closing || !closing->answer) return;
    closing->answer = nullptr;
    closing->asked.closed = true;
  };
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
  // The lambdas look up their answerer at each call, so a new one takes effect without installing
  // the hooks again.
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
  ui::SetLoginAnswerer(&AskLogin);
}

std::vector<AskedLogin> Logins() {
  std::vector<AskedLogin> asked;
  for (const auto& login : RecordedLogins()) asked.push_back(login->asked);
  return asked;
}

void AnswerLogins(std::function<LoginReply(const browser::LoginRequest&)> answerer) {
  LoginAnswerer() = std::move(answerer);
}

bool AnswerOpenLogin(std::size_t index, const std::optional<browser::Login>& login) {
  const auto& logins = RecordedLogins();
  // An index past the end is a mistake in the test and throws; false is kept for a login already
  // settled.
  if (index >= logins.size()) throw std::logic_error("no such login");
  const auto answer = std::exchange(logins[index]->answer, nullptr);
  if (!answer) return false;
  logins[index]->asked.answered = true;
  answer(login);
  return true;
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

// written_ is declared before kept_, so its buffer exists when this runs; rdbuf returns the buffer
// it replaces, which the destructor puts back.
DrivenRun::DrivenRun() : kept_(std::cerr.rdbuf(written_.rdbuf())) {
  ui::SetDriven(true);
}

DrivenRun::~DrivenRun() {
  ui::SetDriven(false);
  // Has to happen before written_ is destroyed, or std::cerr would be left with a dead buffer.
  std::cerr.rdbuf(kept_);
}

std::vector<std::string> DrivenRun::Lines() const {
  std::vector<std::string> lines;
  std::istringstream text(written_.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

const std::vector<ui::MessageBoxCall>& MessageBoxes() {
  return Recorded();
}

// Logins still open are dropped without their callbacks being called.
void ClearMessageBoxes() {
  Recorded().clear();
  Answer() = false;
  Dialogs().clear();
  DialogAnswerer() = &Dismiss;
  RecordedLogins().clear();
  LoginAnswerer() = nullptr;
  SaveNames().clear();
  SaveAnswerer() = &CancelSave;
}

}  // namespace test

// Message boxes, the boxes of page dialogs and the login boxes as the display tests see them:
// recorded, never shown.
#pragma once

#include "ui/BrowserPrompts.h"
#include "ui/MessageBox.h"
#include "ui/SaveQuestion.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace test {

// Starts recording every message box instead of showing it (the test main does this).
void RecordMessageBoxes();
// The boxes recorded since the last ClearMessageBoxes, oldest first.
const std::vector<ui::MessageBoxCall>& MessageBoxes();
void ClearMessageBoxes();
// How recorded yes/no questions are answered from now on (no, unless a test says otherwise);
// ClearMessageBoxes sets it back to no.
void AnswerQuestions(bool yes);

// While it lives, the run is a driven one (ui::SetDriven), and what the program writes to
// standard error is kept here instead.
class DrivenRun {
 public:
  DrivenRun();
  ~DrivenRun();
  DrivenRun(const DrivenRun&) = delete;
  DrivenRun& operator=(const DrivenRun&) = delete;
  // The lines written since it began, oldest first.
  std::vector<std::string> Lines() const;

 private:
  std::ostringstream written_;
  std::streambuf* kept_ = nullptr;
};

// The page dialogs asked for since the last ClearMessageBoxes, oldest first.
const std::vector<browser::PageDialog>& PageDialogs();
// How they are answered from now on: at once and dismissed, unless a test says otherwise (an
// answerer that gives none leaves the dialog open); ClearMessageBoxes sets that back.
void AnswerPageDialogs(ui::PageDialogAnswerer answerer);

// A login that a control asked for, and what became of it.
struct AskedLogin {
  browser::LoginRequest request;
  bool answered = false;
  bool closed = false;  // closed unanswered by the control
};
// The logins asked for since the last ClearMessageBoxes, oldest first.
std::vector<AskedLogin> Logins();
// How a login is answered: with the login, cancelled, or left open for AnswerOpenLogin.
struct LoginReply {
  enum class Kind { Give, Cancel, LeaveOpen };
  Kind kind = Kind::Cancel;
  browser::Login login;

  static LoginReply Give(std::string user, std::string password) {
    return {Kind::Give, {std::move(user), std::move(password)}};
  }
  static LoginReply Cancel() { return {}; }
  static LoginReply LeaveOpen() { return {Kind::LeaveOpen, {}}; }
};
// How logins are answered from now on: cancelled at once, unless a test says otherwise;
// ClearMessageBoxes sets that back.
void AnswerLogins(std::function<LoginReply(const browser::LoginRequest&)> answerer);
// Answers the index-th login, left open: with the login, or cancelled with none. False when it
// has been answered or closed already.
bool AnswerOpenLogin(std::size_t index, const std::optional<browser::Login>& login);
// The names that save questions offered since the last ClearMessageBoxes, oldest first.
const std::vector<std::string>& SaveQuestions();
// How they are answered from now on: cancelled, unless a test says otherwise; ClearMessageBoxes
// sets that back.
void AnswerSaveQuestions(ui::SaveAnswerer answerer);

}  // namespace test

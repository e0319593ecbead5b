// Modal message boxes with one OK button, owned by the window that raises them, and where their
// texts go in a driven run.
#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <string>

namespace ui {

enum class MessageIcon { None, Information, Warning, Error };

struct MessageBoxCall {
  Gtk::Window* owner = nullptr;
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::None;
  // A yes/no question of AskYesNo rather than a box with an OK button.
  bool question = false;
};

// Shows the box and returns when the user has pressed OK. The text is shown as plain text.
void MessageBox(Gtk::Window* owner, const std::string& text, const std::string& caption,
                MessageIcon icon);

// While set, MessageBox hands every call here instead of showing a dialog. For tests that
// must see what would have been shown without answering a modal dialog.
using MessageBoxInterceptor = std::function<void(const MessageBoxCall&)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);

// Asks a question in a modal box with Yes and No; true when the user answers yes. The text is
// shown as plain text. While a question answerer is set, it is asked instead of the user, and
// the message box interceptor (if any) sees the call first.
bool AskYesNo(Gtk::Window* owner, const std::string& text, const std::string& caption);
using QuestionAnswerer = std::function<bool(const MessageBoxCall&)>;
void SetQuestionAnswerer(QuestionAnswerer answerer);

// Writes the text as one line on standard error, after the program's name: its lines, blank
// ones left out, joined by a space. In a driven run (ui::Driven) MessageBox and AskYesNo open no
// box and write their text here instead, and AskYesNo answers no, which leaves things as they
// are; that comes before the interceptor and the answerer: nothing is shown, so nothing is
// recorded.
void SayOnStandardError(const std::string& text);

}  // namespace ui

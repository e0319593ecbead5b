/*
 * Shows modal messages and yes/no questions, or diverts them. Both calls test for a driven run
 * first, then for the functions kept in the two static slots, and build a dialog only when none of
 * these takes the call. dialog.run() spins a nested main loop, so other events can be handled
 * before the caller goes on.
 */
#include "ui/MessageBox.h"

#include "ui/Application.h"

#include <glib.h>
#include <gtkmm/messagedialog.h>

#include <iostream>
#include <sstream>

namespace ui {
namespace {

// Created at first use and returned by reference, so the setter and the callers share one slot; an
// empty function counts as not set.
MessageBoxInterceptor& Interceptor() {
  static MessageBoxInterceptor interceptor;
  return interceptor;
}

QuestionAnswerer& Answerer() {
  static QuestionAnswerer answerer;
  return answerer;
}

Gtk::MessageType DialogType(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return Gtk::MESSAGE_INFO;
    case MessageIcon::Warning:
      return Gtk::MESSAGE_WARNING;
    case MessageIcon::Error:
      return Gtk::MESSAGE_ERROR;
    case MessageIcon::None:
      break;
  }
  return Gtk::MESSAGE_OTHER;
}

}  // namespace

void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor) {
  Interceptor() = std::move(interceptor);
}

// "a", a blank line and "b" come out as "a b".
void SayOnStandardError(const std::string& text) {
  std::string line;
  std::istringstream lines(text);
  for (std::string part; std::getline(lines, part);) {
    if (part.empty()) continue;
    if (!line.empty()) line += ' ';
    line += part;
  }
  const char* name = g_get_prgname();
  std::cerr << (name ? name : "KeshIE") << "：" << line << std::endl;
}

void MessageBox(Gtk::Window* owner, const std::string& text, const std::string& caption,
                MessageIcon icon) {
  if (Driven()) {
    SayOnStandardError(text);
    return;
  }
  if (Interceptor()) {
    Interceptor()(MessageBoxCall{owner, text, caption, icon, false});
    return;
  }
  // use_markup false: the text may come from a page or an engine and is shown as it stands.
  Gtk::MessageDialog dialog(text, false, DialogType(icon), Gtk::BUTTONS_OK, true);
  if (owner) dialog.set_transient_for(*owner);
  dialog.set_title(caption);
  dialog.run();
}

void SetQuestionAnswerer(QuestionAnswerer answerer) {
  Answerer() = std::move(answerer);
}

bool AskYesNo(Gtk::Window* owner, const std::string& text, const std::string& caption) {
  if (Driven()) {
    SayOnStandardError(text);
    return false;
  }
  const MessageBoxCall call{owner, text, caption, MessageIcon::None, true};
  // The interceptor only sees the question; the reply comes from the answerer, or is no without
  // one.
  if (Interceptor()) Interceptor()(call);
  if (Answerer()) return Answerer()(call);
  if (Interceptor()) return false;  // recorded, not shown: nobody to answer
  Gtk::MessageDialog dialog(text, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
  if (owner) dialog.set_transient_for(*owner);
  dialog.set_title(caption);
  // Closing the box gives a response other than yes and so counts as no.
  return dialog.run() == Gtk::RESPONSE_YES;
}

}  // namespace ui

// Modal message boxes with one OK button, owned by the window that raises them.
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
};

// Shows the box and returns when the user has pressed OK. The text is shown as plain text.
void MessageBox(Gtk::Window* owner, const std::string& text, const std::string& caption,
                MessageIcon icon);

// While set, MessageBox hands every call here instead of showing a dialog. For tests that
// must see what would have been shown without answering a modal dialog.
using MessageBoxInterceptor = std::function<void(const MessageBoxCall&)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);

}  // namespace ui

#include "ui/MessageBox.h"

#include <gtkmm/messagedialog.h>

namespace ui {
namespace {

MessageBoxInterceptor& Interceptor() {
  static MessageBoxInterceptor interceptor;
  return interceptor;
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

void MessageBox(Gtk::Window* owner, const std::string& text, const std::string& caption,
                MessageIcon icon) {
  if (Interceptor()) {
    Interceptor()(MessageBoxCall{owner, text, caption, icon});
    return;
  }
  // use_markup false: the text may come from a page or an engine and is shown as it stands.
  Gtk::MessageDialog dialog(text, false, DialogType(icon), Gtk::BUTTONS_OK, true);
  if (owner) dialog.set_transient_for(*owner);
  dialog.set_title(caption);
  dialog.run();
}

}  // namespace ui

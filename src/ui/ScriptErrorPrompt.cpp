/*
 * Joins the error's line number, message and source into one Chinese text and shows it through
 * MessageBox with the warning icon.
 */
#include "ui/ScriptErrorPrompt.h"

#include "ui/MessageBox.h"

#include <string>

namespace ui {

void ShowScriptErrorPrompt(Gtk::Window* owner, const browser::ScriptError& error) {
  const std::string text = "此网页上的脚本发生错误。\n\n行：" + std::to_string(error.line) +
                           "\n错误：" + error.message + "\n源：" + error.source;
  MessageBox(owner, text, "脚本错误", MessageIcon::Warning);
}

}  // namespace ui

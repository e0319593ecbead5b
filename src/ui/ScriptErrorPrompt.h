// The detailed script-error prompt that a browser control shows while it is not silent.
#pragma once

#include "browser/Browser.h"

namespace ui {

// A modal warning box owned by `owner`: the line, the message and the source of the error.
void ShowScriptErrorPrompt(Gtk::Window* owner, const browser::ScriptError& error);

}  // namespace ui

// Stateless routines that read the current document of a browser control, run a script in
// its page, and hand a link to the desktop.
#pragma once

#include "browser/Browser.h"

#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Func {

// The document's address; empty when the control holds no document. Errors pass on.
std::string GetDocUrl(browser::Browser& browser);
// The document's title; empty when the control holds no document. Errors pass on.
std::string GetDocTitle(browser::Browser& browser);
// Runs the script in the top-level document's window. `done` gets true when the page ran it
// without an error, false for every failure (no document, not an HTML document, no window, a
// syntax or run-time error). Never raises; a failure known at once is reported at once.
void RunScript(browser::Browser& browser, const std::string& script,
               std::function<void(bool)> done);
// The number of frames of the top-level document, by the late-bound "Document", "Frames",
// "Length"; 0 when the control holds no document. Errors pass on, naming a missing member.
std::int32_t GetFrameCount(browser::Browser& browser);
// The markup inside the document's body element; empty without a document or a body.
std::string GetBodyHtml(browser::Browser& browser);
// Hands the target to the desktop's default handler for it. The outcome is not reported.
void ShellOpen(Gtk::Window* owner, const std::string& target);

}  // namespace Func

// What a control asks of whoever holds it: the page's script errors, dialogs and logins, and
// its file downloads, each shown in the holder's own boxes.
#pragma once

#include "browser/FileDownload.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Window;
}

namespace browser {

// A script error of a page, as the control's detailed script-error prompt tells it.
struct ScriptError {
  std::string message;
  std::string source;
  std::int64_t line = 0;
};
// Shows that prompt, owned by the window the control is in (none when it is in none). The
// control knows no windows of the program's: whoever makes it hands it the way to ask.
using ScriptErrorPrompt = std::function<void(Gtk::Window* owner, const ScriptError& error)>;

// A dialog that a page asks for.
struct PageDialog {
  enum class Kind { Alert, Confirm, Prompt, LeavePage };
  Kind kind = Kind::Alert;
  std::string message;       // the page's text, to be shown as plain text
  std::string default_text;  // what a prompt's entry starts with
  // From the second dialog of a document on: the user may stop the document's dialogs.
  bool offer_block = false;
};
struct PageDialogAnswer {
  bool accepted = false;  // OK rather than Cancel
  std::string text;       // a prompt's entry, when accepted
  bool block_further = false;
};
// Shows a page's dialog, owned by the window the control is in, without holding up that
// window: only the page waits. `answer` is called once, when the user answers. Gives the way
// to close the dialog unanswered, for when the page moves on first.
using PageDialogPrompt =
    std::function<std::function<void()>(Gtk::Window* owner, const PageDialog& dialog,
                                        std::function<void(const PageDialogAnswer&)> answer)>;

// A server that wants to know who the user is before it gives a page (HTTP authentication).
struct LoginRequest {
  std::string host;   // the server's host name, as the address gave it
  unsigned port = 0;  // the server's port
  std::string realm;  // the server's own words for what is protected, to be shown as plain text
  // The login last given for it was refused.
  bool retry = false;
};
// What the user typed. Whoever holds one lets it go as soon as it has been handed on.
struct Login {
  std::string user;
  std::string password;
};
// Shows a login box for the request, owned by the window the control is in, without holding up
// that window: only the page waits. `answer` is called once, when the user answers: with the
// login, or with none when the user cancels. Gives the way to close the box unanswered, for
// when the page moves on first.
using LoginPrompt = std::function<std::function<void()>(
    Gtk::Window* owner, const LoginRequest& request,
    std::function<void(const std::optional<Login>& login)> answer)>;
// Takes a download of the control in `owner` (none when it is in no window): asks where it
// goes and shows its progress. Dropping the download before it ends cancels it.
using DownloadPrompt = std::function<void(Gtk::Window* owner, const DownloadPtr& download)>;

// How a control asks the user, handed to it by whoever makes it.
struct Prompts {
  ScriptErrorPrompt script_error;
  PageDialogPrompt page_dialog;
  LoginPrompt login;
  DownloadPrompt download;
};

}  // namespace browser

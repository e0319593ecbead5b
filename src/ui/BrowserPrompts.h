// What the browser controls ask the user through: the detailed script-error prompt, shown
// while a control is not silent, the boxes of the pages' own dialogs, the login box
// (LoginBox.h), and downloads.
#pragma once

#include "browser/HostPrompts.h"
#include "ui/DownloadWindow.h"

#include <functional>
#include <optional>

namespace ui {

// A modal warning box owned by `owner`: the line, the message and the source of the error.
void ShowScriptErrorPrompt(Gtk::Window* owner, const browser::ScriptError& error);

// A box of the page's dialog, transient for `owner` but not modal: the page waits for it, the
// window goes on. The page's text is shown as plain text; a prompt has an entry, a dialog that
// asks has "取消" beside "确定", and from a document's second dialog on a check box stops its
// further dialogs. Gives the way to close the box unanswered.
std::function<void()> ShowPageDialog(Gtk::Window* owner, const browser::PageDialog& dialog,
                                     std::function<void(const browser::PageDialogAnswer&)> answer);

// While set, ShowPageDialog hands every dialog here instead of showing a box: an answer
// answers it at once, none leaves it open until the page moves on. For tests.
using PageDialogAnswerer =
    std::function<std::optional<browser::PageDialogAnswer>(const browser::PageDialog&)>;
void SetPageDialogAnswerer(PageDialogAnswerer answerer);

// A download: asks where to save it (AskSavePath, offering its suggested name), cancels it
// when the user cancels, else saves it there and follows it in a download window, whose
// buttons open the file and its folder through `opener`.
void ShowDownload(Gtk::Window* owner, const browser::DownloadPtr& download, const Opener& opener);

// All of them, for a browser factory. Without an opener the download windows offer no buttons
// that open.
browser::Prompts BrowserPrompts(Opener opener = {});

}  // namespace ui

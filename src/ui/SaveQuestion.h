// The questions where a file is saved and which file is opened: the desktop's file chooser.
#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

namespace ui {

// The folder the chooser opens in: the user's download folder, or home when there is none.
std::string DownloadFolder();

// Asks where to save a file named `name`: a save chooser, modal to `owner` (but in a driven
// run) and transient for it, in DownloadFolder(), which asks before it replaces a file. Returns at
// once; `answer` gets the path chosen, or none when the user cancels, and the owner as it is by
// then (none when it is gone). Gives the way to close the chooser unanswered.
using SaveAnswer = std::function<void(const std::optional<std::string>& path, Gtk::Window* owner)>;
std::function<void()> AskSavePath(Gtk::Window* owner, const std::string& name, SaveAnswer answer);

// While set, AskSavePath hands the question here instead of showing the chooser, and answers
// at once with what it gives. For tests.
using SaveAnswerer =
    std::function<std::optional<std::string>(const std::string& name, const std::string& folder)>;
void SetSaveAnswerer(SaveAnswerer answerer);

// Asks which file to open: an open chooser, modal to `owner`, in DownloadFolder(). Answers as
// AskSavePath does.
std::function<void()> AskOpenPath(Gtk::Window* owner, SaveAnswer answer);
// While set, AskOpenPath answers at once with what it gives. For tests.
using OpenAnswerer = std::function<std::optional<std::string>(const std::string& folder)>;
void SetOpenAnswerer(OpenAnswerer answerer);

}  // namespace ui

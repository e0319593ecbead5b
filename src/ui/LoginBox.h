// The box in which the user logs in to a server that asks who the user is before it gives a
// page: the server and its realm as plain text, the user name, the hidden password, "确定" and
// "取消".
#pragma once

#include "browser/HostPrompts.h"

#include <functional>
#include <optional>

namespace ui {

// A login box for the request, transient for `owner` but not modal: the page waits for it, the
// window goes on. "确定" (or Enter in the password) answers with what was typed, "取消" and
// closing the box answer with none. What was typed is handed to `answer` and then cleared from
// the box. Gives the way to close the box unanswered.
std::function<void()> ShowLoginBox(
    Gtk::Window* owner, const browser::LoginRequest& request,
    std::function<void(const std::optional<browser::Login>&)> answer);

// While set, ShowLoginBox hands every request here instead of showing a box, and gives back
// what it gives. For tests.
void SetLoginAnswerer(browser::LoginPrompt answerer);

}  // namespace ui

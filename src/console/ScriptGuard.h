// What the script console does to a script before it runs it, and which scripts it refuses.
#pragma once

#include <string>
#include <string_view>

namespace script_guard {

// The text without leading and trailing characters of codes 0 to 32 (blanks and control
// characters); nothing else is removed. Such bytes never occur inside a UTF-8 sequence.
std::string Trim(std::string_view text);

// True when the script would close the page's window the plain way: it contains
// "window.close" anywhere, letter case as written.
bool IsRefused(std::string_view script);

// True for a "javascript:" address, read as a URL parser reads it (letter case ignored, blanks
// around it and tabs or line breaks inside it dropped): opening it
// runs its code in whatever page the receiving browser shows instead of loading a page.
bool IsScriptUrl(std::string_view url);

}  // namespace script_guard

// What the address bar does with typed text before the engine sees it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace browser {

// The address to load for text as a user typed it: blanks around it dropped, a bare host or
// host/path (also "host:port") made an http address, an absolute or home-relative local path
// made a file address; text that already names a scheme stays as it is. None for blank text.
std::optional<std::string> FixupUrl(const std::string& typed);

// The code of a "javascript:" address, read as a URL parser reads it (characters of codes 0
// to 32 around it and tabs or line breaks inside it dropped, the scheme's letter case
// ignored), percent-decoded where a "%" starts two hex digits; none for other addresses.
std::optional<std::string> ScriptUrlCode(std::string_view address);

}  // namespace browser

// What the address bar does with typed text before the engine sees it.
#pragma once

#include <optional>
#include <string>

namespace browser {

// The address to load for text as a user typed it: blanks around it dropped, a bare host or
// host/path (also "host:port") made an http address, an absolute or home-relative local path
// made a file address; text that already names a scheme stays as it is. None for blank text.
std::optional<std::string> FixupUrl(const std::string& typed);

}  // namespace browser

// Plain ASCII text rules that the address bar, the script box, the late-bound member names and
// the history share. Bytes of 128 and above are never blank and have no letter case here, so a
// UTF-8 sequence is never cut or changed, and no answer depends on the locale.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

// Codes 0 to 32: what a URL parser drops around an address, and what the script box drops
// around a script.
bool IsControlOrSpace(char c);
// " \t\n\v\f\r", white space as the C library's "C" locale names it: what the address bar
// drops around typed text.
bool IsWhiteSpace(char c);
// " \t": the optional white space of an HTTP header around a list element.
bool IsSpaceOrTab(char c);

// The text without the leading and trailing bytes for which `blank` holds.
std::string_view TrimIf(std::string_view text, bool (*blank)(char));
std::string_view TrimControlsAndSpaces(std::string_view text);
std::string_view TrimWhiteSpace(std::string_view text);
std::string_view TrimSpacesAndTabs(std::string_view text);

bool IsAscii(std::string_view text);
char Lower(char c);
std::string Lower(std::string_view text);
// Equal once ASCII letters are lowered.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace ascii

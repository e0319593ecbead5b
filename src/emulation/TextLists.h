// The lists a tester writes on one line or a few: items between separators, blanks around them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace emulation {

// Without the spaces and tabs around it.
std::string_view Trimmed(std::string_view text);
// The items between any of the separators, each trimmed, empty ones kept: "a, ,b" gives "a", ""
// and "b".
std::vector<std::string_view> Items(std::string_view text, std::string_view separators);
// "a, b".
std::string CommaList(const std::vector<std::string>& items);

}  // namespace emulation

// Console logs checked as JSON Lines against their schema by python3's json and jsonschema, and
// each line's fields but the time, for a test to compare.
#pragma once

#include <string>
#include <vector>

namespace test {

struct ConsoleCheck {
  std::string errors;              // the checker's; empty for a valid file
  std::vector<std::string> lines;  // "level | kind | text | source | line | column | page | frame"
                                   // (null as "null"), or "dropped N"
};

ConsoleCheck CheckConsole(const std::string& path);

}  // namespace test

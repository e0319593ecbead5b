// scripts/run.sh cannot include the header, so it spells the program's debug lines out; they
// must stay the text the program says.
#include "debug/DebugLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

// The value of the shell variable `name` as run.sh first sets it, without its quotes.
std::optional<std::string> RunScriptValue(const std::string& name) {
  std::ifstream script(KESHIE_SOURCE_DIR "/scripts/run.sh");
  std::string line;
  while (std::getline(script, line)) {
    if (line.rfind(name + "=", 0) != 0) continue;
    std::string value = line.substr(name.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return std::nullopt;
}

TEST(DebugLines, RunScriptWaitsForWhatTheProgramSays) {
  EXPECT_EQ(RunScriptValue("debug_domain"), debug_lines::kLogDomain);
  EXPECT_EQ(RunScriptValue("blank_page_line"), debug_lines::kBlankPageLoaded);
}

}  // namespace

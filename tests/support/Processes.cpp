/*
 * Reads the text files of /proc and turns them into values, with none or 0 where there is nothing
 * to read. ChildrenRunning walks the numbered directories and gets each stat line through
 * ReadProcessState and ParseProcessStat. A process that ends between the listing and the reading
 * is left out.
 */
#include "support/Processes.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>

namespace test {

namespace {

// The kernel keeps a process's name in 16 bytes, its terminating zero among them.
constexpr std::size_t kNameKept = 15;

// The whole text must be the number: "12" passes, while "", "12a" and "self" give none.
template <typename Number>
std::optional<Number> Whole(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

// In "12 (a b) S 1 0", open is 2 and close is 7: the name is the 3 characters from 4 on, the state
// stands at 9, and the parent runs from 11 to the next blank.
std::optional<ProcessState> ParseProcessStat(std::string_view line) {
  const std::size_t open = line.find(" (");
  const std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) {
    return std::nullopt;
  }
  // After the name: " S 1234 ...".
  std::string_view rest = line.substr(close + 1);
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  rest.remove_prefix(3);
  const auto pid = Whole<pid_t>(line.substr(0, open));
  const auto parent = Whole<pid_t>(rest.substr(0, rest.find(' ')));
  if (!pid || !parent) return std::nullopt;
  return ProcessState{*pid, std::string(line.substr(open + 2, close - open - 2)), line[close + 2],
                      *parent};
}

std::optional<ProcessState> ReadProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  return ParseProcessStat(line);
}

std::vector<pid_t> ChildrenRunning(std::string_view program) {
  // Without the cut a longer name would never match: "a-rather-long-program" is sought as
  // "a-rather-long-p".
  const std::string_view name = program.substr(0, kNameKept);
  const pid_t self = getpid();
  std::vector<pid_t> found;
  std::error_code error;
  // With the error code, a /proc that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto pid = Whole<pid_t>(entry.path().filename().native());
    if (!pid) continue;
    const auto process = ReadProcessState(*pid);
    if (process && process->parent == self && process->name == name && process->state != 'Z') {
      found.push_back(*pid);
    }
  }
  return found;
}

std::uint64_t ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) {
      // For "VmRSS:  1234 kB", stoull skips the blanks and stops before "kB": 1234 * 1024 =
      // 1263616.
      return std::stoull(line.substr(6)) * 1024;  // in kB there
    }
  }
  return 0;
}

}  // namespace test

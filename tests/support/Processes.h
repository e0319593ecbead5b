// What /proc tells the tests of a process: its name, state and parent, its resident memory,
// and which children of this process run a given program (the engine's web and network
// processes).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

struct ProcessState {
  pid_t pid = 0;
  std::string name;  // the kernel's name of the process: its program's, cut to 15 bytes
  char state = 0;    // 'R', 'S', ..., 'Z' for an ended process not yet reaped
  pid_t parent = 0;
  bool operator==(const ProcessState&) const = default;
};

// One line of /proc/PID/stat, "pid (name) state ppid ...". The name may hold blanks and
// parentheses of its own: it runs from the first '(' to the last ')'. None when the line is
// not such a line.
std::optional<ProcessState> ParseProcessStat(std::string_view line);

// The process's state now; none once it is gone.
std::optional<ProcessState> ReadProcessState(pid_t pid);

// The children of this process that run the program (named as the kernel cuts it) and have
// not ended.
std::vector<pid_t> ChildrenRunning(std::string_view program);

// The process's resident memory in bytes, from /proc/PID/status; 0 when it cannot be read.
std::uint64_t ResidentBytes(pid_t pid);

}  // namespace test

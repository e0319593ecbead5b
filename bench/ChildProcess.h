// The programs measured from outside: a child process read through one pipe, and its descriptors.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A child process whose standard output and error come back through one pipe.
class Child {
 public:
  // `env`: names and values set in the child's environment beside the runner's own.
  explicit Child(const std::vector<std::string>& argv,
                 const std::vector<std::pair<std::string, std::string>>& env = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Waits until a line holding `text` comes; false at the deadline or when the output ends.
  bool WaitForLine(const std::string& text, std::chrono::milliseconds deadline);
  pid_t Pid() const { return pid_; }
  // The output has ended: the process is gone or has closed it.
  bool Ended() const { return ended_; }
  const std::string& Output() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string seen_;
  bool ended_ = false;
};

// Waits for the child's line, or stops the run, with what the child said.
void WaitForLineOrStop(Child& child, const char* line, const std::string& figure,
                       const std::string& what, std::chrono::seconds deadline);

// What each open descriptor of the process refers to, with the numbers in it dropped
// ("socket:[]", "/proc//cgroup"), so that two lists compare by kind.
std::multiset<std::string> OpenDescriptors(pid_t pid);

// The descriptors in `after` and not in `before`, as "kind, kind ...".
std::string Added(const std::multiset<std::string>& before,
                  const std::multiset<std::string>& after);

}  // namespace bench

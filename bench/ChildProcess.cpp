/*
 * Runs a program with its output on a pipe, waits for given text in that output, and ends the
 * program along with the processes below it. What is read gathers in one buffer, which the waits
 * search and which is printed when an awaited line does not come. Descriptor lists are taken from
 * /proc and compared by kind, separately from this.
 */
#include "ChildProcess.h"

#include "Measures.h"
#include "debug/DebugLines.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

using namespace std::chrono_literals;

Child::Child(const std::vector<std::string>& argv,
             const std::vector<std::pair<std::string, std::string>>& env) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    setenv("G_MESSAGES_DEBUG", debug_lines::kLogDomain, 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path. It returns only on failure; the exit
    // then ends the output, which WaitForLine reports through Ended().
    execv(args[0], args.data());
    _exit(127);
  }
  // While the parent held a write end too, read could never report the end of the output.
  close(fds[1]);
  out_ = fds[0];
}

namespace {

// Whether the process still runs: neither gone nor a zombie that nobody has reaped yet.
bool Running(pid_t pid) {
  const auto stat = ReadProcessStat(pid);
  return stat && stat->state != 'Z';
}

}  // namespace

Child::~Child() {
  if (pid_ > 0) {
    // The engine's processes outlive the program by a little, freeing their memory: the next
    // program measured starts only when they are gone, so that it does not pay for them.
    const std::vector<pid_t> tree = ProcessTree(pid_);
    // The tree is taken before the signal: once the program is gone, its children get another
    // parent and can no longer be traced to it.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end && std::ranges::any_of(tree, Running)) {
      std::this_thread::sleep_for(5ms);
    }
  }
  if (out_ >= 0) close(out_);
}

bool Child::WaitForLine(const std::string& text, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (true) {
    // The search covers all output so far and precedes the clock check, so text that came earlier
    // or was split over two reads still counts.
    if (seen_.find(text) != std::string::npos) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left <= 0ms) return false;
    pollfd p{out_, POLLIN, 0};
    // After a timeout or an interrupting signal the loop goes round, and its own clock check
    // decides.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      ended_ = true;
      return seen_.find(text) != std::string::npos;
    }
    seen_.append(buffer, static_cast<std::size_t>(n));
  }
}

void WaitForLineOrStop(Child& child, const char* line, const std::string& figure,
                       const std::string& what, std::chrono::seconds deadline) {
  if (child.WaitForLine(line, deadline)) return;
  std::fprintf(stderr, "\n%s", child.Output().c_str());
  if (child.Ended()) throw std::runtime_error(figure + ": " + what + " before its output ended");
  Stop(figure, what, deadline);
}

std::multiset<std::string> OpenDescriptors(pid_t pid) {
  std::multiset<std::string> open;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      char target[512];
      // readlink adds no terminator and gives -1 on failure, which becomes an empty kind.
      const ssize_t size = readlink((folder + entry->d_name).c_str(), target, sizeof target - 1);
      std::string kind(target, static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
      std::erase_if(kind, [](char c) { return c >= '0' && c <= '9'; });
      open.insert(kind);
    }
    closedir(dir);
  }
  return open;
}

std::string Added(const std::multiset<std::string>& before,
                  const std::multiset<std::string>& after) {
  std::vector<std::string> added;
  // Both multisets are sorted, as this needs, and duplicates count: three "socket:[]" after
  // against one before give two.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  std::string list;
  for (const auto& kind : added) list += (list.empty() ? "" : ", ") + kind;
  return list.empty() ? "none" : list;
}

}  // namespace bench

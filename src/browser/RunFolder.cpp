#include "browser/RunFolder.h"

#include "browser/Error.h"

#include <glib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace browser {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "keshie-run-";

// The process id in a run folder's name, if it is one.
std::optional<pid_t> RunOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

bool Running(pid_t pid) {
  return kill(pid, 0) == 0 || errno == EPERM;
}

// Starts a shell that removes `folder` once its standard input ends, which happens when the
// last holder of the pipe's other end, this process, has gone, however it went. The engine's
// processes outlive it for a moment and may still write there (a removal that meets a new
// file fails, a cache write makes its folders again): the shell looks again each second, for
// ten, until the folder has stayed gone. Gives the pipe's end, or -1 when the shell could not
// be started (the next run's sweep is left). The folder is an argument, never part of the
// command.
int StartReaper(const fs::path& folder) {
  const std::string path = folder.string();
  constexpr char kScript[] =
      "trap '' HUP INT TERM; read -r _; "
      "for _ in 1 2 3 4 5 6 7 8 9 10; do rm -rf -- \"$1\"; sleep 1; [ -e \"$1\" ] || exit 0; done";
  const char* argv[] = {"/bin/sh", "-c", kScript, "keshie-run-folder", path.c_str(), nullptr};
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  // posix_spawn, not fork: the program's memory is not copied for it, which at start costs
  // milliseconds. The shell holds nothing of the program's but the pipe: its output goes
  // nowhere (a terminal or a test runner reading the program's output would wait for it), and
  // every other descriptor is closed, as is its working folder.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  pid_t pid = 0;
  const int failed =
      posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (failed != 0) {
    close(ends[1]);
    return -1;
  }
  // Reaped when it ends, as the engine's processes are; if this process goes first, init does.
  g_child_watch_add(
      pid, [](GPid ended, gint, gpointer) { g_spawn_close_pid(ended); }, nullptr);
  return ends[1];
}

}  // namespace

RunFolder::RunFolder(const fs::path& base) {
  RemoveLeftovers(base);
  std::string name =
      (base / (std::string(kPrefix) + std::to_string(getpid()) + "-XXXXXX")).string();
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder mode 0700, under a name no one else holds.
  if (!mkdtemp(buffer.data())) {
    throw Error("无法创建临时文件夹：" + name + "（" + std::strerror(errno) + "）");
  }
  path_ = buffer.data();
  reaper_ = StartReaper(path_);
}

RunFolder::~RunFolder() {
  std::error_code error;
  fs::remove_all(path_, error);
  if (reaper_ >= 0) close(reaper_);
}

void RunFolder::RemoveLeftovers(const fs::path& base) {
  std::error_code error;
  for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
    const auto pid = RunOf(it->path().filename().string());
    if (!pid || *pid == getpid() || Running(*pid)) continue;
    // A real folder of this user's: never a link, never someone else's.
    struct stat facts {};
    if (lstat(it->path().c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) ||
        facts.st_uid != getuid()) {
      continue;
    }
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

}  // namespace browser

#include "browser/RunFolder.h"

#include "browser/Error.h"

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
}

RunFolder::~RunFolder() {
  std::error_code error;
  fs::remove_all(path_, error);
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

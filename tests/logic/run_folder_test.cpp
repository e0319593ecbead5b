// The run's folder for what pages store: made private and empty, gone at the end, also when
// the run is killed, and the folders of runs that ended without removing theirs removed by the
// next.
#include "browser/RunFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RunFolderTest : public testing::Test {
 protected:
  RunFolderTest() {
    std::string name = (fs::temp_directory_path() / "run-folder-test-XXXXXX").string();
    base = mkdtemp(name.data());
  }
  ~RunFolderTest() override { fs::remove_all(base); }

  // A process id that is no one's now: a child that has ended and been reaped.
  static pid_t EndedPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }

  static fs::path Filled(const fs::path& folder) {
    fs::create_directories(folder / "cache");
    std::ofstream(folder / "cache" / "entry") << "kept";
    return folder;
  }

  fs::path base;
};

TEST_F(RunFolderTest, IsPrivateAndEmptyAndGoesWithEverythingInIt) {
  fs::path path;
  {
    const browser::RunFolder folder(base);
    path = folder.Path();
    EXPECT_EQ(path.parent_path(), base);
    EXPECT_TRUE(fs::is_empty(path));
    struct stat facts {};
    ASSERT_EQ(stat(path.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
    Filled(path);
    const browser::RunFolder other(base);
    EXPECT_NE(other.Path(), path) << "two runs at once, two folders";
    EXPECT_TRUE(fs::exists(path / "cache" / "entry")) << "a running run's folder stays";
  }
  EXPECT_FALSE(fs::exists(path));
}

// As a driver ends a browser that is still there when its session goes: no destructor runs.
TEST_F(RunFolderTest, AKilledRunsFolderGoesWhenItHasGone) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const auto* folder = new browser::RunFolder(base);
    Filled(folder->Path());
    const std::string path = folder->Path().string() + "\n";
    if (write(pipe_ends[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) {
      _exit(1);
    }
    kill(getpid(), SIGKILL);
  }
  close(pipe_ends[1]);
  std::string path;
  char c = 0;
  while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') path += c;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_FALSE(path.empty());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(fs::exists(path)) << path;
}

TEST_F(RunFolderTest, TheNextRunRemovesOnlyTheFoldersOfEndedRuns) {
  const std::string ended = std::to_string(EndedPid());
  const fs::path left = Filled(base / ("keshie-run-" + ended + "-abcdef"));
  const fs::path running = Filled(base / ("keshie-run-" + std::to_string(getppid()) + "-abcdef"));
  const fs::path unrelated = Filled(base / ("keshie-runner-" + ended + "-abcdef"));
  const fs::path no_pid = Filled(base / "keshie-run-x-abcdef");
  // A link with a run folder's name: the folder it names stays whole.
  const fs::path target = Filled(base / "elsewhere");
  const std::string linked_ended = std::to_string(EndedPid());
  fs::create_directory_symlink(target, base / ("keshie-run-" + linked_ended + "-linked"));

  const browser::RunFolder folder(base);
  EXPECT_FALSE(fs::exists(left));
  for (const fs::path& kept : {running, unrelated, no_pid}) {
    EXPECT_TRUE(fs::exists(kept / "cache" / "entry")) << kept;
  }
  EXPECT_TRUE(fs::exists(target / "cache" / "entry"));
}

}  // namespace

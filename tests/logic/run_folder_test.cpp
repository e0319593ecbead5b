// The run's folder for what pages store: made private and empty, gone at the end, and the
// folders of runs that ended without removing theirs removed by the next.
#include "browser/RunFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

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

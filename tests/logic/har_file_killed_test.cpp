// A HAR file whose writer is killed mid-way: the file is the old one, none, or a whole log. The
// writer is a helper that writes a large log through the program's code; it is killed before it
// writes, and at points through the writing, as the file it writes grows.
#include "browser/GlibOwners.h"
#include "support/HarCheck.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The kill: none (the writer ends), before the text is made, as soon as the file it writes
// appears, or once this share of the time that a whole write takes has passed since the writing
// began.
struct Kill {
  const char* name;
  bool at_start = false;
  std::optional<double> share;
  bool at_part = false;
};

std::string Read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// What is in `folder` besides `file`: the part-written file of a writer killed while writing.
bool Beside(const fs::path& folder, const fs::path& file) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path() != file) return true;
  }
  return false;
}

std::string Line(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

class HarFileKilled : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "keshie-killed-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the writer with `args` in `folder` and kills it as `kill` says. Gives whether it left
  // a part-written file beside `file`.
  bool Run(const std::vector<std::string>& args, const Kill& kill, const fs::path& file) {
    std::vector<const char*> argv{KESHIE_HAR_WRITER};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    GPid pid = 0;
    int out = -1;
    browser::GErrorOwner error;
    EXPECT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                         G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr,
                                         &out, nullptr, error.Out()))
        << (error ? error->message : "");
    if (!pid) return false;
    if (kill.at_start) {
      ::kill(pid, SIGKILL);
    } else {
      EXPECT_TRUE(Line(out).starts_with("writing ")) << kill.name;
      const auto begun = std::chrono::steady_clock::now();
      if (kill.at_part) {
        // Looked for as often as the folder can be read: a machine slower at one write than
        // at the timed one still has this kill find the file part-written.
        const auto deadline = begun + std::chrono::seconds(30);
        while (!Beside(file.parent_path(), file) && std::chrono::steady_clock::now() < deadline) {
        }
        ::kill(pid, SIGKILL);
      } else if (kill.share) {
        g_usleep(static_cast<gulong>(*kill.share * static_cast<double>(write_us_)));
        ::kill(pid, SIGKILL);
      } else {
        EXPECT_TRUE(Line(out).starts_with("written ")) << kill.name;
        write_us_ = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - begun)
                        .count();
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    ::close(out);
    return Beside(file.parent_path(), file);
  }

  // The file is a whole log of the writer's.
  static void ExpectWhole(const fs::path& path, const char* kill) {
    const auto check = test::CheckHar(path.string());
    EXPECT_EQ(check.errors, "") << kill;
    EXPECT_EQ(check.entries.size(), 5000u) << kill;
  }

  fs::path folder_;
  std::int64_t write_us_ = 0;  // how long a whole write took, from the run not killed
};

// The run not killed first: it times the write.
// clang-format off
const std::vector<Kill> kKills = {
    {"not killed",          false, std::nullopt, false},
    {"before the text",     true,  std::nullopt, false},
    {"as it begins",        false, 0.0,          false},
    {"as its file appears", false, std::nullopt, true},
    {"a quarter in",        false, 0.25,         false},
    {"half-way",            false, 0.5,          false},
    {"three quarters in",   false, 0.75,         false},
};
// clang-format on

TEST_F(HarFileKilled, ASavedLogIsTheOldFileOrAWholeNewOne) {
  const std::string old = "{\"log\":{}}\n";
  int part_written = 0;
  for (const Kill& kill : kKills) {
    const fs::path path = folder_ / kill.name / "saved.har";
    fs::create_directories(path.parent_path());
    std::ofstream(path) << old;
    part_written += Run({"replace", path.string()}, kill, path);
    ASSERT_TRUE(fs::exists(path)) << kill.name;
    if (Read(path) != old) ExpectWhole(path, kill.name);
    if (!kill.share && !kill.at_start && !kill.at_part) {
      ExpectWhole(path, kill.name);
    }
  }
  // Some of the kills found the new file part-written, beside the saved one.
  EXPECT_GT(part_written, 0);
}

TEST_F(HarFileKilled, AFolderSFileIsNoneOrAWholeOne) {
  int part_written = 0;
  for (const Kill& kill : kKills) {
    const fs::path logs = folder_ / kill.name;
    const fs::path path = logs / "a.test-20261218-045505.har";
    fs::create_directories(logs);
    part_written += Run({"new", logs.string(), path.filename().string()}, kill, path);
    for (const auto& entry : fs::directory_iterator(logs)) {
      // What a killed writer leaves beside the logs is no log's name.
      if (entry.path() != path) {
        EXPECT_FALSE(entry.path().extension() == ".har") << entry.path();
        continue;
      }
      ExpectWhole(path, kill.name);
    }
    if (!kill.share && !kill.at_start && !kill.at_part) {
      EXPECT_TRUE(fs::exists(path));
    }
  }
  EXPECT_GT(part_written, 0);
}

}  // namespace

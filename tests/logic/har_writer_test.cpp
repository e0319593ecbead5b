// The network log's files made and written off the main thread: the main loop turns while a
// full log is written, outcomes come back on it, files keep the order they were handed out in,
// and the end waits for them.
#include "browser/Error.h"
#include "browser/HarFile.h"
#include "browser/HarWriter.h"
#include "browser/NetworkLog.h"
#include "support/HarCheck.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using browser::HarWriter;
using browser::NetworkLog;
using Lines = std::vector<std::string>;
using Outcomes = std::vector<HarWriter::Outcome>;

const browser::HarMaker kMaker{"KeshIE", "1.0", "KeshIE", "1.0"};
const auto kWhen = NetworkLog::WallClock::now();

NetworkLog Log(std::size_t entries, const std::string& url = "http://a.test/") {
  return test::PageLog(entries, url, kWhen);
}

Lines Names(const fs::path& folder) {
  Lines names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

std::size_t Entries(const fs::path& path) {
  const auto check = test::CheckHar(path.string());
  EXPECT_EQ(check.errors, "") << path;
  return check.entries.size();
}

class HarWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "keshie-writer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Turns the main loop until `count` outcomes are in or 60 s have passed; gives how often an
  // idle source ran while a file was still being written.
  int TurnUntil(const HarWriter& writer, const Outcomes& outcomes, std::size_t count) {
    struct Turns {
      const HarWriter& writer;
      int while_writing = 0;
    } turns{writer};
    const guint idle = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* counted = static_cast<Turns*>(data);
          if (counted->writer.Outstanding() > 0) ++counted->while_writing;
          return G_SOURCE_CONTINUE;
        },
        &turns);
    const gint64 deadline = g_get_monotonic_time() + 60 * G_TIME_SPAN_SECOND;
    while (outcomes.size() < count && g_get_monotonic_time() < deadline) {
      g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(idle);
    return turns.while_writing;
  }

  HarWriter::Done Into(Outcomes& outcomes) {
    return [&outcomes, main = g_thread_self()](const HarWriter::Outcome& outcome) {
      EXPECT_EQ(g_thread_self(), main) << "told off the main thread";
      outcomes.push_back(outcome);
    };
  }

  fs::path folder_;
};

TEST_F(HarWriterTest, TheMainLoopTurnsWhileAFullLogIsWrittenAndHearsOfItOnItsOwnThread) {
  HarWriter writer;
  Outcomes outcomes;
  writer.AddNew(folder_, Log(NetworkLog::kEntriesKept), kMaker, Into(outcomes));
  // Handed out, not made yet: nothing of it is in the folder, and no outcome is told in the call.
  EXPECT_EQ(writer.Outstanding(), 1u);
  EXPECT_TRUE(outcomes.empty());
  const int turns = TurnUntil(writer, outcomes, 1);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_GT(turns, 10) << "the main loop stood still while the log was written";
  EXPECT_EQ(outcomes[0].error, std::nullopt);
  EXPECT_EQ(outcomes[0].path, folder_ / browser::HarFileName("http://a.test/", kWhen));
  EXPECT_EQ(Entries(outcomes[0].path), NetworkLog::kEntriesKept);

  // A file that cannot be written says why, on the main loop too.
  std::ofstream(folder_ / "in-the-way") << "x";
  writer.AddNew(folder_ / "in-the-way", Log(1), kMaker, Into(outcomes));
  writer.Replace("/proc/no-such.har", Log(1), kMaker, std::nullopt, Into(outcomes));
  TurnUntil(writer, outcomes, 3);
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_NE(outcomes[1].error.value_or("").find("in-the-way"), std::string::npos);
  EXPECT_TRUE(outcomes[2].error.has_value());
}

// Files of one name take it in the order they were handed out, however long each takes to make;
// a saved log replaces the file at its path, with its bodies.
TEST_F(HarWriterTest, FilesKeepTheirOrderAndASavedLogHasItsBodies) {
  HarWriter writer;
  Outcomes outcomes;
  writer.AddNew(folder_, Log(NetworkLog::kEntriesKept), kMaker, Into(outcomes));
  writer.AddNew(folder_, Log(1), kMaker, Into(outcomes));
  writer.AddNew(folder_, Log(2), kMaker, Into(outcomes));
  const auto saved = folder_ / "saved.har";
  std::ofstream(saved) << "old";
  writer.Replace(saved, Log(1), kMaker, std::vector<browser::HarBody>{{"<p>body</p>", ""}},
                 Into(outcomes));
  TurnUntil(writer, outcomes, 4);
  ASSERT_EQ(outcomes.size(), 4u);
  const std::string name = browser::HarFileName("http://a.test/", kWhen);
  const std::string stem = name.substr(0, name.size() - 4);
  const Lines names = {stem + ".har", stem + "-2.har", stem + "-3.har", "saved.har"};
  Lines sorted = names;
  std::ranges::sort(sorted);
  EXPECT_EQ(Names(folder_), sorted);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].path.filename(), names[i]) << i;
    EXPECT_EQ(outcomes[i].error, std::nullopt) << i;
  }
  EXPECT_EQ(Entries(folder_ / names[0]), NetworkLog::kEntriesKept);
  EXPECT_EQ(Entries(folder_ / names[2]), 2u);
  const auto check = test::CheckHar(saved.string(), {}, {"response.content.text"});
  EXPECT_EQ(check.entries, Lines{"<p>body</p>"});
}

// The program's end waits for what is still being written: the files are whole once Wait
// returns, with the outcomes not yet told, which are told no more; a writer that goes waits too.
TEST_F(HarWriterTest, TheEndWaitsForTheFilesStillBeingWritten) {
  Outcomes outcomes;
  {
    HarWriter writer;
    for (const char* host : {"http://a.test/", "http://b.test/", "http://c.test/"}) {
      writer.AddNew(folder_, Log(NetworkLog::kEntriesKept, host), kMaker, Into(outcomes));
    }
    std::ofstream(folder_ / "in-the-way") << "x";
    writer.AddNew(folder_ / "in-the-way" / "x", Log(1), kMaker, Into(outcomes));
    const Outcomes left = writer.Wait();
    EXPECT_EQ(writer.Outstanding(), 0u);
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(Names(folder_).size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(left[i].error, std::nullopt);
      EXPECT_EQ(Entries(left[i].path), NetworkLog::kEntriesKept) << left[i].path;
    }
    EXPECT_TRUE(left[3].error.has_value());
    writer.AddNew(folder_, Log(NetworkLog::kEntriesKept, "http://d.test/"), kMaker, Into(outcomes));
  }
  const auto last = folder_ / browser::HarFileName("http://d.test/", kWhen);
  EXPECT_EQ(Names(folder_).size(), 5u);
  EXPECT_EQ(Entries(last), NetworkLog::kEntriesKept);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(outcomes.empty()) << "told at the end";
}

// Writers on threads of their own, all at once and all of one name: each file whole under a
// name of its own, and nothing of the writing left.
TEST_F(HarWriterTest, WritersAtOnceOfOneNameEachGetANameOfTheirOwn) {
  constexpr int kWriters = 8;
  std::vector<std::string> texts(kWriters);
  std::vector<fs::path> paths(kWriters);
  std::mutex failed_mutex;
  Lines failed;
  for (int i = 0; i < kWriters; ++i) texts[i] = std::string(200000, 'a' + i);
  {
    std::vector<std::jthread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] {
        try {
          paths[i] = browser::WriteNewHarFile(folder_, "same.har", texts[i]);
        } catch (const browser::Error& error) {
          const std::lock_guard lock(failed_mutex);
          failed.push_back(error.what());
        }
      });
    }
  }
  EXPECT_EQ(failed, Lines{});
  Lines expected = {"same.har"};
  for (int n = 2; n <= kWriters; ++n) expected.push_back("same-" + std::to_string(n) + ".har");
  std::ranges::sort(expected);
  EXPECT_EQ(Names(folder_), expected);
  for (int i = 0; i < kWriters; ++i) {
    std::ifstream file(paths[i], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), texts[i]) << paths[i];
  }
}

}  // namespace

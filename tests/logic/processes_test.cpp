// The tests' reader of /proc: a process's name, which may hold blanks and parentheses, its
// state and parent, and the children of this process that run a program.
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <vector>

namespace test {
void PrintTo(const ProcessState& process, std::ostream* out) {
  *out << process.pid << " (" << process.name << ") " << process.state << ' ' << process.parent;
}
}  // namespace test

namespace {

using test::ProcessState;

TEST(Processes, StatLinesAreReadAroundTheNamesLastParenthesis) {
  const struct {
    const char* line;
    std::optional<ProcessState> read;
  } cases[] = {
      {"4321 (WebKitWebProces) S 4000 4321 4000 0 -1 4194560 2187",
       ProcessState{4321, "WebKitWebProces", 'S', 4000}},
      {"17 (Web Content) R 1 17 17", ProcessState{17, "Web Content", 'R', 1}},
      {"18 (a) Z 9 (b)) Z 5 18 18", ProcessState{18, "a) Z 9 (b)", 'Z', 5}},
      {"19 () S 2 0", ProcessState{19, "", 'S', 2}},
      {"", std::nullopt},
      {"20 x S 2", std::nullopt},
      {"21 (open S 2", std::nullopt},
      {"22 (name)", std::nullopt},
      {"23 (name) S", std::nullopt},
      {"pid (name) S 2", std::nullopt},
      {"24 (name) S parent", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(test::ParseProcessStat(c.line), c.read) << c.line;
}

TEST(Processes, ThisProcessIsReadAsItIs) {
  const auto self = test::ReadProcessState(getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, getpid());
  EXPECT_EQ(self->parent, getppid());
  EXPECT_EQ(self->state, 'R');
  EXPECT_GT(test::ResidentBytes(getpid()), 0u);
}

// A child named with blanks, parentheses and more than the kernel keeps: found while it runs,
// no longer once it has ended, even before it is reaped.
TEST(Processes, ChildrenAreFoundByTheirProgramUntilTheyEnd) {
  constexpr const char* kProgram = "a (b) c) d-long-name";
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(go[1]);
    prctl(PR_SET_NAME, kProgram);
    char byte = 'x';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    // Until the test closes its end.
    while (read(go[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  const auto running = test::ReadProcessState(child);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->name, "a (b) c) d-long");
  EXPECT_EQ(running->parent, getpid());
  EXPECT_EQ(test::ChildrenRunning(kProgram), std::vector<pid_t>{child});
  EXPECT_EQ(test::ChildrenRunning("a (b) c) d-lon"), std::vector<pid_t>{});
  EXPECT_EQ(test::ChildrenRunning("a"), std::vector<pid_t>{});

  close(go[1]);
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
  const auto ended_state = test::ReadProcessState(child);
  ASSERT_TRUE(ended_state);
  EXPECT_EQ(ended_state->state, 'Z');
  EXPECT_EQ(test::ChildrenRunning(kProgram), std::vector<pid_t>{});
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_EQ(test::ReadProcessState(child), std::nullopt);
  EXPECT_EQ(test::ResidentBytes(child), 0u);
}

}  // namespace

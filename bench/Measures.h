// The figures and their making: clock, runs, median, spread, deadlines, memory, printed table.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Runs of each figure after the warm-up; KESHIE_BENCH_RUNS asks for more.
extern const int kRuns;

double Ms(Clock::duration d);

struct Figure {
  std::string name;
  std::string unit;
  std::vector<double> ours;
  std::vector<double> bare;  // empty for an absolute figure
};

double Median(std::vector<double> values);

// The machine's load moves a round's loads together: the ratio of each round's two loads
// moves less than the two medians do. A figure of those ratios (unit "x"), ours / bare of
// each round; printed with the 95 % interval of its median instead of the spread.
Figure EachRound(const Figure& paired);

// The distribution-free 95 % interval of the median: the order statistics around the middle
// that hold it with at least that chance, "lo–hi"; "-" with fewer than six values.
std::string MedianInterval(std::vector<double> values);

std::string Spread(const std::vector<double>& values);

// Stops the run: "<figure>: <what> within <deadline>".
[[noreturn]] void Stop(const std::string& figure, const std::string& what,
                       std::chrono::seconds deadline);

// Runs the main loop until `done` holds, or stops the run at the deadline.
void WaitOrStop(const std::string& figure, const std::string& what,
                const std::function<bool()>& done, std::chrono::seconds deadline);

// Lets the machine idle (layout, painting and the engine's own work of the last load end).
void Settle(std::chrono::milliseconds how_long);

// One process's proportional set size in MiB; 0 when it cannot be read.
double PssMiB(pid_t pid);
// Proportional set size of the process and all its descendants, in MiB.
double TreePssMiB(pid_t root);

// The state letter and parent of a process, from /proc/<pid>/stat; none once it is gone.
struct ProcessStat {
  char state;
  pid_t parent;
};
std::optional<ProcessStat> ReadProcessStat(pid_t pid);

// The process and all its descendants, zombies not yet reaped among them.
std::vector<pid_t> ProcessTree(pid_t root);

void Print(const std::vector<Figure>& figures);

}  // namespace bench

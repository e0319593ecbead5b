/*
 * Holds the arithmetic, waiting and /proc reading that the figures share, and prints the result
 * table. Samples are kept in the order of their rounds, so that the two columns can be compared
 * round by round as well as by their medians. Waits that run out throw, which ends the figure
 * being measured. Memory is summed over a process and its descendants, found by following parent
 * links.
 */
#include "Measures.h"

#include "support/Wait.h"

#include <dirent.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace bench {

// Unset, non-numeric, zero and negative values all fall back to 10.
const int kRuns = [] {
  const char* runs = std::getenv("KESHIE_BENCH_RUNS");
  return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 10;
}();

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts its own copy, since EachRound needs the caller's samples in round order. An even count
// averages the middle two: 1, 2, 4, 9 give 3. No samples give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pairs samples by index, so both columns must have been filled once per round; 12 ms against 10
// ms gives 1.2. `bare` stays empty, which with the unit "x" makes Print show the median's
// interval.
Figure EachRound(const Figure& paired) {
  Figure rounds{paired.name + ", each round", "x", {}, {}};
  for (std::size_t i = 0; i < paired.ours.size() && i < paired.bare.size(); ++i) {
    if (paired.bare[i] > 0) rounds.ours.push_back(paired.ours[i] / paired.bare[i]);
  }
  return rounds;
}

std::string MedianInterval(std::vector<double> values) {
  const std::size_t n = values.size();
  // With five values even the range from lowest to highest covers the median with only about 94 %
  // probability (1 - 2/32), short of the 95 % aimed at.
  if (n < 6) return "-";
  std::sort(values.begin(), values.end());
  // The count of values below the median is binomial (n, 1/2); its normal approximation puts
  // the bounds 1.96 standard deviations, sqrt(n) / 2 each, either side of the middle.
  const double half = 0.98 * std::sqrt(static_cast<double>(n));
  // For n = 10, half is about 3.1, so the bounds are floor(1.9) = 1 and ceil(8.1) = 9. The clamp
  // matters for small n: with 6 values the upper index would be 6, one past the end.
  const auto lo = static_cast<std::size_t>(std::max(0.0, std::floor(n / 2.0 - half)));
  const auto hi = std::min(n - 1, static_cast<std::size_t>(std::ceil(n / 2.0 + half)));
  char text[64];
  std::snprintf(text, sizeof text, "%.3f–%.3f", values[lo], values[hi]);
  return text;
}

std::string Spread(const std::vector<double>& values) {
  if (values.empty()) return "-";
  auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f–%.2f", *lo, *hi);
  return text;
}

[[noreturn]] void Stop(const std::string& figure, const std::string& what,
                       std::chrono::seconds deadline) {
  throw std::runtime_error(figure + ": " + what + " within " + std::to_string(deadline.count()) +
                           " s");
}

void WaitOrStop(const std::string& figure, const std::string& what,
                const std::function<bool()>& done, std::chrono::seconds deadline) {
  if (!test::WaitFor(done, deadline)) Stop(figure, what, deadline);
}

// The condition is never met, so the wait lasts its full time, with the main loop running, which a
// plain sleep would not allow.
void Settle(std::chrono::milliseconds how_long) {
  test::WaitFor([] { return false; }, how_long);
}

// For "42 (a) b) S 7" the last parenthesis is the one that counts, leaving state S and parent 7. A
// process that is gone gives an empty line and so nullopt.
std::optional<ProcessStat> ReadProcessStat(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command's name, in parentheses, may hold blanks and parentheses of its own.
  const auto close_paren = line.rfind(')');
  if (close_paren == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close_paren + 1));
  ProcessStat read{};
  if (!(rest >> read.state >> read.parent)) return std::nullopt;
  return read;
}

std::vector<pid_t> ProcessTree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      // Entries that are not processes, such as "self", convert to 0.
      if (pid <= 0) continue;
      // Zombies too: a live process whose parent has ended but is not reaped yet is still
      // the tree's.
      if (const auto stat = ReadProcessStat(pid)) parent[pid] = stat->parent;
    }
    closedir(dir);
  }
  std::vector<pid_t> tree;
  for (const auto& [pid, ppid] : parent) {
    // Climbs from each process towards the root. With root 50, process 70 under 60 under 50
    // belongs; one whose chain reaches 1 or an unlisted parent does not. The root itself is
    // included.
    pid_t up = pid;
    while (up > 1 && up != root) up = parent.count(up) ? parent[up] : 0;
    if (up == root) tree.push_back(pid);
  }
  return tree;
}

double PssMiB(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  double value;
  std::string unit;
  while (rollup >> key) {
    // The whole word is compared, so "Pss_Anon:" does not match. The value is in kB: 51200 gives
    // 50 MiB. An unreadable file gives 0.
    if (key == "Pss:") {
      rollup >> value >> unit;
      return value / 1024.0;
    }
    std::getline(rollup, unit);
  }
  return 0;
}

// Pss splits each shared page among the processes mapping it, so the sum does not count a page
// shared within the tree several times over.
double TreePssMiB(pid_t root) {
  double mib = 0;
  for (const pid_t pid : ProcessTree(root)) {
    const double own = PssMiB(pid);
    mib += own;
    // Each process's share, where the run asks for it: what grows, and where.
    if (std::getenv("KESHIE_BENCH_PSS_EACH")) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      std::fprintf(stderr, "  pss %d %s %.1f MiB\n", pid, name.c_str(), own);
    }
  }
  return mib;
}

void Print(const std::vector<Figure>& figures) {
  std::printf("\n%-44s %-5s %12s %16s %12s %16s %8s\n", "figure", "unit", "ours", "ours spread",
              "bare", "bare spread", "ratio");
  for (const auto& f : figures) {
    const double ours = Median(f.ours);
    if (f.bare.empty()) {
      const std::string spread = f.unit == "x" ? MedianInterval(f.ours) : Spread(f.ours);
      std::printf("%-44s %-5s %12.3f %16s %12s %16s %8s\n", f.name.c_str(), f.unit.c_str(), ours,
                  spread.c_str(), "-", "-", "-");
      continue;
    }
    const double bare = Median(f.bare);
    // The ratio is that of the two medians, which can differ from the median of the ratios by
    // round that EachRound provides. A bare median of 0 prints 0 instead of dividing.
    std::printf("%-44s %-5s %12.3f %16s %12.3f %16s %8.3f\n", f.name.c_str(), f.unit.c_str(), ours,
                Spread(f.ours).c_str(), bare, Spread(f.bare).c_str(), bare > 0 ? ours / bare : 0);
  }
  std::fflush(stdout);
}

}  // namespace bench

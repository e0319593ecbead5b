#include "Measures.h"

#include "support/Wait.h"

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace bench {

const int kRuns = [] {
  const char* runs = std::getenv("KESHIE_BENCH_RUNS");
  return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 10;
}();

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

void Settle(std::chrono::milliseconds how_long) {
  test::WaitFor([] { return false; }, how_long);
}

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
      if (pid <= 0) continue;
      // Zombies too: a live process whose parent has ended but is not reaped yet is still
      // the tree's.
      if (const auto stat = ReadProcessStat(pid)) parent[pid] = stat->parent;
    }
    closedir(dir);
  }
  std::vector<pid_t> tree;
  for (const auto& [pid, ppid] : parent) {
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
    if (key == "Pss:") {
      rollup >> value >> unit;
      return value / 1024.0;
    }
    std::getline(rollup, unit);
  }
  return 0;
}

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
  std::printf("\n%-34s %-5s %12s %16s %12s %16s %8s\n", "figure", "unit", "ours", "ours spread",
              "bare", "bare spread", "ratio");
  for (const auto& f : figures) {
    const double ours = Median(f.ours);
    if (f.bare.empty()) {
      std::printf("%-34s %-5s %12.3f %16s %12s %16s %8s\n", f.name.c_str(), f.unit.c_str(), ours,
                  Spread(f.ours).c_str(), "-", "-", "-");
      continue;
    }
    const double bare = Median(f.bare);
    std::printf("%-34s %-5s %12.3f %16s %12.3f %16s %8.3f\n", f.name.c_str(), f.unit.c_str(), ours,
                Spread(f.ours).c_str(), bare, Spread(f.bare).c_str(), bare > 0 ? ours / bare : 0);
  }
  std::fflush(stdout);
}

}  // namespace bench

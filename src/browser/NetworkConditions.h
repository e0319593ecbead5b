// The network a control's pages are given in place of the real one: a slower link, no link at
// all, or requests that never leave.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace browser {

// One link's speed: a latency added to every request and to every tunnel's opening, and a rate
// each way that holds for all of a control's requests together. A rate of 0 is unlimited.
struct Throttle {
  int latency_ms = 0;
  int down_kbits = 0;
  int up_kbits = 0;
  bool operator==(const Throttle&) const = default;
};

struct NetworkConditions {
  std::optional<Throttle> throttle;
  // No request reaches the network; navigator.onLine is false.
  bool offline = false;
  // URL patterns, `*` standing for any run of characters, each matched against a request's
  // whole URL: a match fails without reaching the network.
  std::vector<std::string> blocked;
  bool Any() const { return throttle.has_value() || offline || !blocked.empty(); }
  bool operator==(const NetworkConditions&) const = default;
};

}  // namespace browser

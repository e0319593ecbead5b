// HAR files checked against the HAR 1.2 schema by a maintained validator (Debian's
// har-validator under node), and the fields a test compares read out of them.
#pragma once

#include "browser/NetworkLog.h"

#include <cstddef>
#include <string>
#include <vector>

namespace test {

struct HarCheck {
  std::string errors;                // the validator's; empty for a valid file
  std::string log;                   // the log's fields asked for, joined by " | "
  std::vector<std::string> entries;  // each entry's fields asked for, joined by " | "
};

// `log_fields` and `entry_fields`: dotted paths into the log and into each entry
// ("pages.0.pageTimings.onLoad", "response.status"); a missing one reads "(none)".
HarCheck CheckHar(const std::string& path, const std::vector<std::string>& log_fields = {},
                  const std::vector<std::string>& entry_fields = {});

// A page's log of `entries` requests at `url`, each with three headers each way and no body, as
// the files of the tests and the benchmark are made of.
browser::NetworkLog PageLog(std::size_t entries, const std::string& url,
                            browser::NetworkLog::WallClock::time_point when);

}  // namespace test

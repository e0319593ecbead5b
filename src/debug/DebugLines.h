// The lines the program says on its debug channel for scripts and the benchmark that wait for
// it: G_MESSAGES_DEBUG=KeshIE shows them. scripts/run.sh waits for the same text; a logic test
// holds it to these.
#pragma once

#include <glib.h>

namespace debug_lines {

inline constexpr char kLogDomain[] = "KeshIE";

// The visible browser's first top-level DocumentComplete: the browser has started.
inline constexpr char kBlankPageLoaded[] = "blank page loaded";
// The public-address probe has ended: the hidden browser is free to relay pop-ups.
inline constexpr char kAddressProbeEnded[] = "address probe ended";

inline void Say(const char* line) {
  g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "%s", line);
}

}  // namespace debug_lines

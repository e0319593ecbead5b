// Times as the program's files give them: ISO 8601 in UTC to the millisecond.
#pragma once

#include <cstdint>
#include <string>

namespace browser {

// `microseconds` since the Unix epoch, as "2026-12-19T17:01:46.123Z"; empty where GLib cannot
// represent the time.
std::string IsoTimeUtc(std::int64_t microseconds);

}  // namespace browser

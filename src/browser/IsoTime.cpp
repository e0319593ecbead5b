#include "browser/IsoTime.h"

#include "browser/GlibOwners.h"

#include <glib.h>

namespace browser {

std::string IsoTimeUtc(std::int64_t microseconds) {
  // Whole seconds rounded down, also before the epoch, so that the milliseconds are never
  // negative.
  const std::int64_t seconds =
      microseconds >= 0 ? microseconds / G_USEC_PER_SEC : (microseconds + 1) / G_USEC_PER_SEC - 1;
  const std::int64_t milliseconds = (microseconds - seconds * G_USEC_PER_SEC) / 1000;
  const GDateTimeOwner utc(g_date_time_new_from_unix_utc(seconds));
  if (!utc) return {};
  const GText whole(g_date_time_format(utc.get(), "%Y-%m-%dT%H:%M:%S"));
  const GText text(g_strdup_printf("%s.%03dZ", whole.get(), static_cast<int>(milliseconds)));
  return text.get();
}

}  // namespace browser

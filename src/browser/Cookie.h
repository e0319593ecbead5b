// One cookie as the program carries it between the engine, the windows and the cookie files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace browser {

enum class SameSite { None, Lax, Strict };

// "None", "Lax", "Strict": as WebDriver and the Set-Cookie header name them.
inline const char* SameSiteName(SameSite same_site) {
  switch (same_site) {
    case SameSite::Strict:
      return "Strict";
    case SameSite::Lax:
      return "Lax";
    case SameSite::None:
      break;
  }
  return "None";
}

// One cookie, in WebDriver's terms: `domain` with a leading dot is a domain cookie (the host
// and its subdomains), without one a host-only cookie.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path = "/";
  // Seconds since the epoch; none for a session cookie.
  std::optional<std::int64_t> expiry;
  bool secure = false;
  bool http_only = false;
  SameSite same_site = SameSite::Lax;

  bool operator==(const Cookie&) const = default;
};

}  // namespace browser

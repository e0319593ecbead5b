// The cookie files' reader against arbitrary files: a file is taken whole or refused with one
// line, and what is taken is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "browser/CookieFile.h"
#include "browser/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace cf = browser::cookie_file;
  const auto format = (data[0] & 1) ? cf::Format::Json : cf::Format::Netscape;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<browser::Cookie> cookies;
  try {
    cookies = cf::Parse(text, format, "f");
  } catch (const browser::Error& error) {
    const std::string reason = error.what();
    FUZZ_CHECK(reason.starts_with("f："));
    FUZZ_CHECK(reason.find('\n') == std::string::npos);
    return 0;
  }
  for (const auto each : {cf::Format::Json, cf::Format::Netscape}) {
    auto expected = cookies;
    if (each == cf::Format::Netscape) {
      // cookies.txt has no SameSite field, and its expiry 0 stands for a session cookie.
      for (auto& cookie : expected) {
        cookie.same_site = browser::SameSite::None;
        if (cookie.expiry == 0) cookie.expiry.reset();
      }
    }
    FUZZ_CHECK(cf::Parse(cf::Write(cookies, each), each, "f") == expected);
  }
  return 0;
}

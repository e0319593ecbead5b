// The cleaning of a download's suggested file name against arbitrary names from servers.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "browser/SuggestedName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string suggested(reinterpret_cast<const char*>(data), size);
  const std::string name = browser::CleanSuggestedName(suggested);
  // A plain, visible name that stays inside the folder the user chose.
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(name.size() <= browser::kMaxFileNameBytes);
  FUZZ_CHECK(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr));
  FUZZ_CHECK(name.find('/') == std::string::npos);
  FUZZ_CHECK(name.find('\\') == std::string::npos);
  FUZZ_CHECK(name.front() != '.');
  for (const char* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    FUZZ_CHECK(c >= 0x20 && !(c >= 0x7f && c <= 0x9f));
  }
  FUZZ_CHECK(name != "..");
  FUZZ_CHECK(browser::CleanSuggestedName(name) == name);
  return 0;
}

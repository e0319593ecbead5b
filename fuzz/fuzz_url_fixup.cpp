// The address bar's fixup against arbitrary typed text.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "browser/AsciiText.h"
#include "browser/UrlFixup.h"

namespace {

constexpr auto IsBlank = ascii::IsWhiteSpace;

// "scheme:" by the URL grammar at the start of an address.
bool HasScheme(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = url[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  bool blank = true;
  for (const char c : typed) blank = blank && IsBlank(c);

  const auto url = browser::FixupUrl(typed);
  // Blank text gives nothing to load; anything else an address with a scheme, no blanks
  // around it, that fixup leaves alone the second time.
  FUZZ_CHECK(url.has_value() == !blank);
  if (!url) return 0;
  FUZZ_CHECK(!url->empty() && !IsBlank(url->front()) && !IsBlank(url->back()));
  FUZZ_CHECK(HasScheme(*url));
  FUZZ_CHECK(browser::FixupUrl(*url) == url);
  FUZZ_CHECK(browser::FixupUrl(" \t" + typed + "\n ") == url);
  return 0;
}

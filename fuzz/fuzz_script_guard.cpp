// The script console's trimming and refusal rules against arbitrary scripts and addresses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "browser/AsciiText.h"
#include "console/ScriptGuard.h"

namespace {

constexpr auto IsBlank = ascii::IsControlOrSpace;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Trim: a piece of the text with no blank at either end, and only blanks cut off.
  const std::string trimmed = script_guard::Trim(text);
  if (!trimmed.empty()) {
    FUZZ_CHECK(!IsBlank(trimmed.front()) && !IsBlank(trimmed.back()));
    const std::size_t at = text.find(trimmed);
    FUZZ_CHECK(at != std::string_view::npos);
    for (std::size_t i = 0; i < at; ++i) FUZZ_CHECK(IsBlank(text[i]));
    for (std::size_t i = at + trimmed.size(); i < text.size(); ++i) FUZZ_CHECK(IsBlank(text[i]));
  } else {
    for (const char c : text) FUZZ_CHECK(IsBlank(c));
  }
  FUZZ_CHECK(script_guard::Trim(trimmed) == trimmed);

  // Refusal looks for the call as written, wherever it stands.
  FUZZ_CHECK(script_guard::IsRefused(trimmed) ==
             (trimmed.find("window.close") != std::string::npos));
  FUZZ_CHECK(script_guard::IsRefused(text) == script_guard::IsRefused(trimmed));

  // A script address stays one with blanks around it and tabs or line breaks inside it, and
  // anything behind the scheme's colon does not change the answer.
  const bool script = script_guard::IsScriptUrl(text);
  FUZZ_CHECK(script_guard::IsScriptUrl(" \n" + std::string(text) + "\t ") == script);
  std::string broken(text);
  broken.insert(broken.size() / 2, "\t");
  FUZZ_CHECK(script_guard::IsScriptUrl(broken) == script);
  FUZZ_CHECK(script_guard::IsScriptUrl("javascript:" + std::string(text)));
  FUZZ_CHECK(script_guard::IsScriptUrl("JaVaScRiPt:" + std::string(text)));
  if (script) {
    FUZZ_CHECK(text.find(':') != std::string_view::npos);
    FUZZ_CHECK(!script_guard::IsScriptUrl("x" + std::string(trimmed)));
  }
  return 0;
}

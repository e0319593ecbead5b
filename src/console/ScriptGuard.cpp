/*
 * Stateless text checks for scripts: trimming and script-address detection hand over to other
 * helpers, while refusal is one case-sensitive substring search.
 */
#include "console/ScriptGuard.h"

#include "browser/AsciiText.h"
#include "browser/UrlFixup.h"

#include <string>

namespace script_guard {

std::string Trim(std::string_view text) {
  return std::string(ascii::TrimControlsAndSpaces(text));
}

bool IsRefused(std::string_view script) {
  return script.find("window.close") != std::string_view::npos;
}

bool IsScriptUrl(std::string_view url) {
  return browser::ScriptUrlCode(url).has_value();
}

}  // namespace script_guard

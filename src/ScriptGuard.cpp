/*
 * Trims script text, tests it for a refused call and tells script addresses from others.
 */
#include "ScriptGuard.h"

#include "browser/UrlFixup.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace script_guard {

namespace {

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string Trim(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  // base() is the position just past the last kept character. For all-blank text it is the
  // beginning while first is the end, so the result is empty.
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  return first < last ? std::string(first, last) : std::string();
}

bool IsRefused(std::string_view script) {
  return script.find("window.close") != std::string_view::npos;
}

bool IsScriptUrl(std::string_view url) {
  return browser::ScriptUrlCode(url).has_value();
}

}  // namespace script_guard

#include "ScriptGuard.h"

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
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  return first < last ? std::string(first, last) : std::string();
}

bool IsRefused(std::string_view script) {
  return script.find("window.close") != std::string_view::npos;
}

bool IsScriptUrl(std::string_view url) {
  constexpr std::string_view kScheme = "javascript:";
  // Read the way a URL parser reads it: tabs and line breaks anywhere are dropped.
  std::string plain = Trim(url);
  std::erase_if(plain, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  if (plain.size() < kScheme.size()) return false;
  return std::equal(kScheme.begin(), kScheme.end(), plain.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace script_guard

/*
 * Byte-wise ASCII helpers: the named trims pass their own blank test to TrimIf, and the
 * comparisons rest on the single-character Lower.
 */
#include "browser/AsciiText.h"

#include <algorithm>

namespace ascii {

bool IsControlOrSpace(char c) {
  // Without the cast, a UTF-8 byte such as 0xE5 would be negative where char is signed, and would
  // count as blank.
  return static_cast<unsigned char>(c) <= 32;
}

bool IsWhiteSpace(char c) {
  // The range covers codes 9 to 13.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimIf(std::string_view text, bool (*blank)(char)) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // Still a view into the caller's characters, so they must outlive it; all-blank text gives an
  // empty view.
  return text;
}

std::string_view TrimControlsAndSpaces(std::string_view text) {
  return TrimIf(text, IsControlOrSpace);
}

std::string_view TrimWhiteSpace(std::string_view text) {
  return TrimIf(text, IsWhiteSpace);
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
  return TrimIf(text, IsSpaceOrTab);
}

bool IsAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Texts of different lengths are unequal.
  return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // An empty prefix matches every text.
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace ascii

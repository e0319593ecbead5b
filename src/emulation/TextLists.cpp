/*
 * Splits and joins short lists; the views it returns point into the caller's text, which must
 * outlive them.
 */
#include "emulation/TextLists.h"

namespace emulation {

std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> Items(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> items;
  while (true) {
    const auto end = text.find_first_of(separators);
    // With no separator left, `end` is npos and substr takes the whole rest, so an empty text
    // gives one empty item.
    items.push_back(Trimmed(text.substr(0, end)));
    if (end == std::string_view::npos) return items;
    text.remove_prefix(end + 1);
  }
}

std::string CommaList(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace emulation

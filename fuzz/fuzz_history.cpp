// The history rule against arbitrary lists. Input: a separator byte, then the entries and last
// the text, split at that separator.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "browser/AsciiText.h"
#include "history/History.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const char separator = static_cast<char>(data[0]);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t at = rest.find(separator);
    pieces.emplace_back(rest.substr(0, at));
    if (at == std::string_view::npos || pieces.size() == 64) break;
    rest.remove_prefix(at + 1);
  }
  const std::string text = pieces.back();
  pieces.pop_back();
  const std::vector<std::string> before = pieces;

  // Equality ignoring case: reflexive, symmetric, and for ASCII exactly the ASCII letter case.
  for (const auto& entry : before) {
    const bool equal = history::EqualIgnoringCase(entry, text);
    FUZZ_CHECK(equal == history::EqualIgnoringCase(text, entry));
    if (ascii::IsAscii(entry) && ascii::IsAscii(text))
      FUZZ_CHECK(equal == ascii::EqualIgnoringCase(entry, text));
  }
  FUZZ_CHECK(history::EqualIgnoringCase(text, text));

  // The list the boxes keep, built from the entries and also edit by edit as a box's rows
  // arrive, one below the other.
  history::List list(before);
  history::List grown;
  for (const auto& entry : before) grown.Insert(grown.Size(), entry);
  const auto found = list.Find(text);
  FUZZ_CHECK(grown.Find(text) == found);
  if (found) {
    FUZZ_CHECK(*found < before.size() && history::EqualIgnoringCase(before[*found], text));
  }
  const std::size_t first_match = found ? *found : before.size();
  for (std::size_t i = 0; i < first_match; ++i) {
    FUZZ_CHECK(!history::EqualIgnoringCase(before[i], text));
  }
  const auto matches = std::ranges::count_if(
      before, [&](const std::string& entry) { return history::EqualIgnoringCase(entry, text); });

  // The text on top, exactly as given; at most one entry more; the rest in their order without
  // the first match; no second copy left when there was at most one.
  history::Remember(list, text);
  const std::vector<std::string>& after = list.Texts();
  FUZZ_CHECK(!after.empty() && after.front() == text);
  FUZZ_CHECK(after.size() == before.size() + (found ? 0 : 1));
  std::vector<std::string> expected = before;
  if (found) expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(*found));
  FUZZ_CHECK(std::equal(after.begin() + 1, after.end(), expected.begin(), expected.end()));
  if (matches <= 1) {
    for (std::size_t i = 1; i < after.size(); ++i) {
      FUZZ_CHECK(!history::EqualIgnoringCase(after[i], text));
    }
  }
  // The kept keys still match the texts after the edit: the text is found at the top.
  FUZZ_CHECK(list.Find(text) == std::optional<std::size_t>(0));
  return 0;
}

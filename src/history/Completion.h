// Type-ahead completion of a box's text from its history entries while the user types.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace history {

// What a typed character makes of the box: the text to show and where the completed rest
// starts (in characters); the selection runs from there to the end of the text.
struct Completion {
  std::string text;
  int rest_start = 0;
  bool operator==(const Completion&) const = default;
};

// The completion of `typed`, the text up to the selection followed by the typed character,
// from the first entry that begins with it, letter case ignored; none when no entry does.
// The shown text keeps `typed` as the user wrote it and adds the rest of the entry.
std::optional<Completion> CompleteFromEntries(const std::vector<std::string>& entries,
                                              const std::string& typed);

}  // namespace history

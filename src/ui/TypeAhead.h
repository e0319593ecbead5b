// Completion of an editable combo box's text from its own drop-down list while the user types.
#pragma once

#include "ui/HistoryComboBox.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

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

// From now on every printable character typed into the box's entry is completed from the
// box's list: the entry shows the completion with the added rest selected, so that typing on
// replaces it and Enter accepts it. A character without a completion is typed as usual.
void AttachTypeAhead(HistoryComboBox& box);

}  // namespace ui

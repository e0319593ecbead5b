// Completion of an editable combo box's text from its own drop-down list while the user types
// (the rule is history::CompleteFromEntries).
#pragma once

#include "ui/HistoryComboBox.h"

namespace ui {

// From now on every printable character typed into the box's entry is completed from the
// box's list: the entry shows the completion with the added rest selected, so that typing on
// replaces it and Enter accepts it. A character without a completion is typed as usual.
void AttachTypeAhead(HistoryComboBox& box);

}  // namespace ui

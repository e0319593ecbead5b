// Message boxes as the display tests see them: recorded, never shown.
#pragma once

#include "ui/MessageBox.h"

#include <vector>

namespace test {

// Starts recording every message box instead of showing it (the test main does this).
void RecordMessageBoxes();
// The boxes recorded since the last ClearMessageBoxes, oldest first.
const std::vector<ui::MessageBoxCall>& MessageBoxes();
void ClearMessageBoxes();
// How recorded yes/no questions are answered from now on (no, unless a test says otherwise);
// ClearMessageBoxes sets it back to no.
void AnswerQuestions(bool yes);

}  // namespace test

// Message boxes and the boxes of page dialogs as the display tests see them: recorded, never
// shown.
#pragma once

#include "ui/BrowserPrompts.h"
#include "ui/MessageBox.h"
#include "ui/SaveQuestion.h"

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

// The page dialogs asked for since the last ClearMessageBoxes, oldest first.
const std::vector<browser::PageDialog>& PageDialogs();
// How they are answered from now on: at once and dismissed, unless a test says otherwise (an
// answerer that gives none leaves the dialog open); ClearMessageBoxes sets that back.
void AnswerPageDialogs(ui::PageDialogAnswerer answerer);

// The names that save questions offered since the last ClearMessageBoxes, oldest first.
const std::vector<std::string>& SaveQuestions();
// How they are answered from now on: cancelled, unless a test says otherwise; ClearMessageBoxes
// sets that back.
void AnswerSaveQuestions(ui::SaveAnswerer answerer);

}  // namespace test

/*
 * Counts each failure and error in full but keeps only the first few: an eleventh failure raises
 * the count to 11 and leaves the list at 10.
 */
#include "browser/LoadReport.h"

#include <utility>

namespace browser {

void LoadReport::AddFailure(FailedResource failure) {
  ++failed;
  if (failures.size() < kFailuresKept) failures.push_back(std::move(failure));
}

void LoadReport::AddScriptError(ConsoleLine line) {
  ++script_errors;
  if (first_script_errors.size() < kLinesKept) first_script_errors.push_back(std::move(line));
}

void LoadReport::AddConsoleError(ConsoleLine line) {
  ++console_errors;
  if (first_console_errors.size() < kLinesKept) first_console_errors.push_back(std::move(line));
}

}  // namespace browser

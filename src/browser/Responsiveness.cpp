/*
 * Keeps two flags: Unanswered leaves the question out, so Ask refuses another until Answered
 * clears both.
 */
#include "browser/Responsiveness.h"

namespace browser {

bool Responsiveness::Ask() {
  if (out_) return false;
  out_ = true;
  return true;
}

bool Responsiveness::Unanswered() {
  if (unresponsive_) return false;
  unresponsive_ = true;
  return true;
}

void Responsiveness::Answered() {
  out_ = false;
  unresponsive_ = false;
}

}  // namespace browser

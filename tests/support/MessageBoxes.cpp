#include "support/MessageBoxes.h"

namespace test {
namespace {

std::vector<ui::MessageBoxCall>& Recorded() {
  static std::vector<ui::MessageBoxCall> recorded;
  return recorded;
}

}  // namespace

void RecordMessageBoxes() {
  ui::SetMessageBoxInterceptor([](const ui::MessageBoxCall& call) { Recorded().push_back(call); });
}

const std::vector<ui::MessageBoxCall>& MessageBoxes() { return Recorded(); }

void ClearMessageBoxes() { Recorded().clear(); }

}  // namespace test

#include "history/Completion.h"

#include "history/History.h"

#include <glibmm/ustring.h>

namespace history {

std::optional<Completion> CompleteFromEntries(const std::vector<std::string>& entries,
                                              const std::string& typed) {
  const Glib::ustring prefix(typed);
  // The history's letter-case rule, over as many characters of the entry as were typed, so
  // that the rest of the entry starts where the typed text ends even when folding changes a
  // length (ß, ﬁ).
  const std::string prefix_key = CaseKey(typed);
  for (const std::string& entry : entries) {
    const Glib::ustring candidate(entry);
    if (candidate.size() < prefix.size()) continue;
    if (CaseKey(candidate.substr(0, prefix.size()).raw()) != prefix_key) continue;
    return Completion{prefix + candidate.substr(prefix.size()), static_cast<int>(prefix.size())};
  }
  return std::nullopt;
}

}  // namespace history

// The history rule that the address box and the script box share: the text just used goes on
// top, and the first entry equal to it but for letter case goes away first. No trimming, no
// size limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace history {

// The text with Unicode case folding applied, also past a NUL byte: two texts are equal
// ignoring letter case when their keys are equal. ASCII text is only lowered.
std::string CaseKey(std::string_view text);

bool EqualIgnoringCase(std::string_view a, std::string_view b);

// A history list, top first, with every entry's key kept beside it, so that finding an entry
// among thousands folds only the text looked for.
class List {
 public:
  List() = default;
  explicit List(std::vector<std::string> texts);

  const std::vector<std::string>& Texts() const { return texts_; }
  std::size_t Size() const { return texts_.size(); }

  // The index of the first entry equal to `text` ignoring letter case, from the top.
  std::optional<std::size_t> Find(std::string_view text) const;

  // Edits in place; an index past the end is clamped for Insert and ignored otherwise.
  void Insert(std::size_t index, std::string text);
  void Erase(std::size_t index);
  void Set(std::size_t index, std::string text);

 private:
  std::vector<std::string> texts_;
  std::vector<std::string> keys_;
};

// What the rule does to a list for a text: the entry to delete, if any, then the text to
// insert at index 0, exactly as given.
struct Edit {
  std::optional<std::size_t> erased;
  std::string top;
};

Edit EditFor(const List& list, std::string text);

// Carries the edit out on the list: what a box does to its rows, done to the kept list.
void Apply(List& list, const Edit& edit);

// EditFor and Apply in one.
void Remember(List& list, std::string text);

}  // namespace history

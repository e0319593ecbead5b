// The history rule that the address box and the script box share: the text just used goes on
// top, and an entry equal to it but for letter case goes away first.
#pragma once

#include <gtkmm/comboboxtext.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace history {

// True when the two texts are equal as a whole once Unicode case folding is applied.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// The text with Unicode case folding applied: two texts are equal ignoring letter case when
// their keys are equal.
std::string CaseKey(const std::string& text);

// The index of the first entry equal to `text` ignoring letter case, from the top.
std::optional<std::size_t> FindEntry(const std::vector<std::string>& entries,
                                     const std::string& text);

// Applies the rule to a list: the matching entry is deleted and `text` inserted at index 0,
// exactly as given (no trimming). No size limit.
void Remember(std::vector<std::string>& entries, const std::string& text);

// The entries of a box's drop-down list, top first.
std::vector<std::string> Entries(Gtk::ComboBoxText& box);

}  // namespace history

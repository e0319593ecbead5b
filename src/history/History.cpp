/*
 * Keeps used texts beside their case-folded keys and moves a reused text to the top. Searches
 * compare keys alone, so each edit must change both vectors at the same index. Remembering a text
 * first works out the edit against the list as it stands, then carries it out.
 */
#include "history/History.h"

#include "browser/AsciiText.h"

#include <glibmm/ustring.h>

#include <algorithm>
#include <utility>

namespace history {

namespace {

// GLib's case folding ends at a NUL byte: fold each piece between NULs and keep the NULs, so
// that text after one still counts.
std::string Fold(std::string_view text) {
  std::string folded;
  for (std::size_t start = 0;;) {
    const std::size_t nul = text.find('\0', start);
    // In the last piece `nul` is npos; the count is then far too large, and substr cuts it to what
    // is left.
    folded += Glib::ustring(std::string(text.substr(start, nul - start))).casefold().raw();
    if (nul == std::string_view::npos) return folded;
    folded += '\0';
    start = nul + 1;
  }
}

std::ptrdiff_t Offset(std::size_t index) {
  return static_cast<std::ptrdiff_t>(index);
}

}  // namespace

std::string CaseKey(std::string_view text) {
  // For ASCII, folding is lowering; the usual addresses need no Unicode tables.
  return ascii::IsAscii(text) ? ascii::Lower(text) : Fold(text);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a == b || CaseKey(a) == CaseKey(b);
}

List::List(std::vector<std::string> texts) : texts_(std::move(texts)) {
  keys_.reserve(texts_.size());
  for (const auto& text : texts_) keys_.push_back(CaseKey(text));
}

std::optional<std::size_t> List::Find(std::string_view text) const {
  const auto found = std::ranges::find(keys_, CaseKey(text));
  if (found == keys_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - keys_.begin());
}

void List::Insert(std::size_t index, std::string text) {
  index = std::min(index, texts_.size());
  // The key is made first, because the next line moves the text away.
  keys_.insert(keys_.begin() + Offset(index), CaseKey(text));
  texts_.insert(texts_.begin() + Offset(index), std::move(text));
}

void List::Erase(std::size_t index) {
  if (index >= texts_.size()) return;
  texts_.erase(texts_.begin() + Offset(index));
  keys_.erase(keys_.begin() + Offset(index));
}

void List::Set(std::size_t index, std::string text) {
  // The exact text is compared, so a change of letter case alone is still stored.
  if (index >= texts_.size() || texts_[index] == text) return;
  keys_[index] = CaseKey(text);
  texts_[index] = std::move(text);
}

Edit EditFor(const List& list, std::string text) {
  auto erased = list.Find(text);
  return Edit{erased, std::move(text)};
}

void Apply(List& list, const Edit& edit) {
  // The erased index counts in the list before the insertion, so erasing comes first: "b" used on
  // "a", "B", "c" erases index 1 and leaves "b", "a", "c".
  if (edit.erased) list.Erase(*edit.erased);
  list.Insert(0, edit.top);
}

void Remember(List& list, std::string text) {
  Apply(list, EditFor(list, std::move(text)));
}

}  // namespace history

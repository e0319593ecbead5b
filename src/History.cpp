#include "History.h"

#include <glib.h>
#include <glibmm/ustring.h>

#include <algorithm>
#include <string_view>

namespace history {

namespace {

// GLib's case folding ends at a NUL byte: fold each piece between NULs and keep the NULs, so
// that text after one still counts.
std::string Fold(const std::string& text) {
  std::string folded;
  for (std::size_t start = 0;;) {
    const std::size_t nul = text.find('\0', start);
    folded += Glib::ustring(text.substr(start, nul - start)).casefold().raw();
    if (nul == std::string::npos) return folded;
    folded += '\0';
    start = nul + 1;
  }
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

bool EqualAsciiIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

// Compares many entries with one text: the text is folded once, and ASCII entries, the usual
// addresses, are compared without folding (for ASCII, folding is lowering).
class CaseInsensitiveMatch {
 public:
  explicit CaseInsensitiveMatch(const std::string& text)
      : text_(text), ascii_(IsAscii(text)), folded_(ascii_ ? std::string() : Fold(text)) {}

  bool operator()(std::string_view entry) const {
    if (entry == text_) return true;
    const bool ascii_entry = IsAscii(entry);
    if (ascii_ && ascii_entry) return EqualAsciiIgnoringCase(entry, text_);
    return Fold(std::string(entry)) == (ascii_ ? Fold(text_) : folded_);
  }

 private:
  const std::string& text_;
  bool ascii_;
  std::string folded_;
};

}  // namespace

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return CaseInsensitiveMatch(b)(a);
}

std::string CaseKey(const std::string& text) {
  if (!IsAscii(text)) return Fold(text);
  std::string key = text;
  for (char& c : key) c = g_ascii_tolower(c);
  return key;
}

std::optional<std::size_t> FindEntry(const std::vector<std::string>& entries,
                                     const std::string& text) {
  const CaseInsensitiveMatch matches(text);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (matches(entries[i])) return i;
  }
  return std::nullopt;
}

void Remember(std::vector<std::string>& entries, const std::string& text) {
  if (auto found = FindEntry(entries, text)) {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*found));
  }
  entries.insert(entries.begin(), text);
}

std::vector<std::string> Entries(Gtk::ComboBoxText& box) {
  std::vector<std::string> entries;
  auto model = box.get_model();
  if (!model) return entries;
  const int column = box.get_entry_text_column();
  for (const auto& row : model->children()) {
    Glib::ustring value;
    row.get_value(column, value);
    entries.push_back(value);
  }
  return entries;
}

}  // namespace history

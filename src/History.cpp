#include "History.h"

#include <glibmm/ustring.h>

namespace history {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a == b) return true;
  return Glib::ustring(a).casefold() == Glib::ustring(b).casefold();
}

std::optional<std::size_t> FindEntry(const std::vector<std::string>& entries,
                                     const std::string& text) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (EqualIgnoringCase(entries[i], text)) return i;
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

void Remember(Gtk::ComboBoxText& box) {
  const std::string text = box.get_entry_text();
  if (auto found = FindEntry(Entries(box), text)) box.remove_text(static_cast<int>(*found));
  box.prepend(box.get_entry_text());
}

}  // namespace history

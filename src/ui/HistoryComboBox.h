// An editable combo box that holds a history list: the address box and the script box.
#pragma once

#include <gtkmm/comboboxtext.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// Keeps every entry's text and its letter-case key beside the box's model, in step with it
// whoever changes the model, so that finding an entry among thousands reads no rows. Its
// drop-down is a scrolled list: a menu of thousands of items is updated item by item at every
// change of the list.
class HistoryComboBox : public Gtk::ComboBoxText {
 public:
  HistoryComboBox();

  // The entries, top first.
  const std::vector<std::string>& Texts() const { return texts_; }

  // The index of the first entry equal to `text` ignoring letter case, from the top.
  std::optional<std::size_t> Find(const std::string& text) const;

  // The history rule with the box's current text: its match goes away, the text goes on top
  // exactly as it stands, and the box's text is left as it is.
  void Remember();

 private:
  void RowChanged(const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator& row);
  void Reload();

  std::vector<std::string> texts_;
  std::vector<std::string> keys_;
};

}  // namespace ui

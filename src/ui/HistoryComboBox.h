// An editable combo box that holds a history list: the address box and the script box.
#pragma once

#include "history/History.h"

#include <gtkmm/comboboxtext.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The texts of a box's drop-down rows, top first, read from its model.
std::vector<std::string> RowTexts(Gtk::ComboBoxText& box);

// Keeps the history list of its rows, with their letter-case keys, in step with the box's
// model whoever changes the model, so that finding an entry among thousands reads no rows. Its
// drop-down is a scrolled list: a menu of thousands of items is updated item by item at every
// change of the list.
class HistoryComboBox : public Gtk::ComboBoxText {
 public:
  HistoryComboBox();

  // The entries, top first.
  const std::vector<std::string>& Texts() const { return list_.Texts(); }

  // The index of the first entry equal to `text` ignoring letter case, from the top.
  std::optional<std::size_t> Find(const std::string& text) const { return list_.Find(text); }

  // The history rule with the box's current text: its match goes away, the text goes on top
  // exactly as it stands, and the box's text is left as it is.
  void Remember();

 private:
  void RowChanged(const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator& row);
  void Reload();

  history::List list_;
};

}  // namespace ui

/*
 * Mirrors the combo's rows in a history::List by listening to the model. Inserts, changes and
 * deletions are carried over row by row, while a reorder, or a change or deletion at an index the
 * list doesn't have, makes Reload read all rows again. Remember edits the rows only, so list_
 * changes through the signals and not a second time by hand.
 */
#include "ui/HistoryComboBox.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace ui {
namespace {

constexpr const char* kListStyle = "combobox { -GtkComboBox-appears-as-list: true; }";

std::size_t RowIndex(const Gtk::TreeModel::Path& path) {
  return static_cast<std::size_t>(path.front());
}

}  // namespace

std::vector<std::string> RowTexts(Gtk::ComboBoxText& box) {
  std::vector<std::string> texts;
  auto model = box.get_model();
  if (!model) return texts;
  const int column = box.get_entry_text_column();
  for (const auto& row : model->children()) {
    Glib::ustring value;
    row.get_value(column, value);
    texts.push_back(value);
  }
  return texts;
}

HistoryComboBox::HistoryComboBox() : Gtk::ComboBoxText(true) {
  auto style = Gtk::CssProvider::create();
  style->load_from_data(kListStyle);
  get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  // The model's own edits, mirrored one by one on the kept list.
  auto model = get_model();
  // A row can be announced before its text is stored, so an empty entry takes the place first and
  // RowChanged then reads what the row holds; a later change signal overwrites it.
  model->signal_row_inserted().connect([this](const auto& path, const auto& row) {
    list_.Insert(RowIndex(path), std::string());
    RowChanged(path, row);
  });
  model->signal_row_changed().connect(sigc::mem_fun(*this, &HistoryComboBox::RowChanged));
  model->signal_row_deleted().connect([this](const Gtk::TreeModel::Path& path) {
    if (RowIndex(path) >= list_.Size()) return Reload();
    list_.Erase(RowIndex(path));
  });
  model->signal_rows_reordered().connect(
      [this](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&, int*) { Reload(); });
  Reload();
}

void HistoryComboBox::RowChanged(const Gtk::TreeModel::Path& path,
                                 const Gtk::TreeModel::iterator& row) {
  if (RowIndex(path) >= list_.Size()) return Reload();
  Glib::ustring text;
  row->get_value(get_entry_text_column(), text);
  list_.Set(RowIndex(path), text.raw());
}

void HistoryComboBox::Reload() {
  list_ = history::List(RowTexts(*this));
}

void HistoryComboBox::Remember() {
  // The rule decides on the kept list; the rows carry it out, and their signals carry it on to
  // the kept list, as history::Apply would.
  const history::Edit edit = history::EditFor(list_, get_entry_text());
  // The index was counted before the prepend: with a match at row 3, prepending first would move
  // it to row 4, and the wrong entry would go.
  if (edit.erased) remove_text(static_cast<int>(*edit.erased));
  prepend(edit.top);
}

}  // namespace ui

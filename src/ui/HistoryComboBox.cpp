#include "ui/HistoryComboBox.h"

#include "History.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

namespace ui {
namespace {

constexpr const char* kListStyle = "combobox { -GtkComboBox-appears-as-list: true; }";

std::ptrdiff_t Offset(std::size_t index) {
  return static_cast<std::ptrdiff_t>(index);
}

}  // namespace

HistoryComboBox::HistoryComboBox() : Gtk::ComboBoxText(true) {
  auto style = Gtk::CssProvider::create();
  style->load_from_data(kListStyle);
  get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  auto model = get_model();
  model->signal_row_inserted().connect([this](const auto& path, const auto& row) {
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(path.front()), texts_.size());
    texts_.insert(texts_.begin() + Offset(index), std::string());
    keys_.insert(keys_.begin() + Offset(index), std::string());
    RowChanged(path, row);
  });
  model->signal_row_changed().connect(sigc::mem_fun(*this, &HistoryComboBox::RowChanged));
  model->signal_row_deleted().connect([this](const Gtk::TreeModel::Path& path) {
    const auto index = static_cast<std::size_t>(path.front());
    if (index >= texts_.size()) return Reload();
    texts_.erase(texts_.begin() + Offset(index));
    keys_.erase(keys_.begin() + Offset(index));
  });
  model->signal_rows_reordered().connect(
      [this](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&, int*) { Reload(); });
  Reload();
}

void HistoryComboBox::RowChanged(const Gtk::TreeModel::Path& path,
                                 const Gtk::TreeModel::iterator& row) {
  const auto index = static_cast<std::size_t>(path.front());
  if (index >= texts_.size()) return Reload();
  Glib::ustring text;
  row->get_value(get_entry_text_column(), text);
  if (text.raw() == texts_[index]) return;
  texts_[index] = text.raw();
  keys_[index] = history::CaseKey(texts_[index]);
}

void HistoryComboBox::Reload() {
  texts_ = history::Entries(*this);
  keys_.clear();
  for (const auto& text : texts_) keys_.push_back(history::CaseKey(text));
}

std::optional<std::size_t> HistoryComboBox::Find(const std::string& text) const {
  const std::string key = history::CaseKey(text);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return i;
  }
  return std::nullopt;
}

void HistoryComboBox::Remember() {
  const std::string text = get_entry_text();
  if (const auto found = Find(text)) remove_text(static_cast<int>(*found));
  prepend(text);
}

}  // namespace ui

#include "ui/TypeAhead.h"

#include "history/Completion.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/ustring.h>
#include <gtkmm/entry.h>

#include <optional>

namespace ui {
namespace {

// The character that the key types, or none for keys that do not type text (editing keys,
// shortcuts with Ctrl or Alt).
std::optional<gunichar> TypedCharacter(const GdkEventKey& event) {
  if (event.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return std::nullopt;
  const gunichar character = gdk_keyval_to_unicode(event.keyval);
  if (character == 0 || g_unichar_iscntrl(character)) return std::nullopt;
  return character;
}

bool CompleteTypedKey(HistoryComboBox& box, GdkEventKey* event) {
  Gtk::Entry* entry = box.get_entry();
  if (!entry || !event) return false;
  const auto character = TypedCharacter(*event);
  if (!character) return false;

  const Glib::ustring text = entry->get_text();
  int selection_start = 0;
  int selection_end = 0;
  Glib::ustring typed = entry->get_selection_bounds(selection_start, selection_end)
                            ? text.substr(0, static_cast<Glib::ustring::size_type>(selection_start))
                            : text;
  typed += *character;

  const auto completion = history::CompleteFromEntries(box.Texts(), typed);
  if (!completion) return false;
  entry->set_text(completion->text);
  entry->select_region(completion->rest_start, -1);
  return true;
}

}  // namespace

void AttachTypeAhead(HistoryComboBox& box) {
  Gtk::Entry* entry = box.get_entry();
  if (!entry) return;
  // Before the entry's own handler, which would insert the character.
  entry->signal_key_press_event().connect(
      [&box](GdkEventKey* event) { return CompleteTypedKey(box, event); }, false);
}

}  // namespace ui

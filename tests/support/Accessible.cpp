/*
 * Reads a control's place and state in two ways for a test to compare: ExpectedView asks the GTK
 * widget itself, and ViewOf asks the ATK object found by its id. Both measure from the window's
 * corner, so equal views mean that assistive tools are told the truth.
 */
#include "support/Accessible.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/container.h>

namespace test {

namespace {

// Depth first, in the order of the children.
AtkObject* FindById(AtkObject* object, const std::string& id) {
  const char* own = atk_object_get_accessible_id(object);
  // The caller gets a reference of its own and must release it.
  if (own && id == own) return static_cast<AtkObject*>(g_object_ref(object));
  for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(object, i);
    if (!child) continue;
    AtkObject* found = FindById(child, id);
    // Safe before the return even when the child is the match, since the result holds its own
    // reference.
    g_object_unref(child);
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const AccessibleView& view) {
  return out << view.x << "," << view.y << " " << view.width << "x" << view.height
             << (view.showing ? " showing" : "") << (view.visible ? " visible" : "");
}

AccessibleView ExpectedView(Gtk::Widget& widget) {
  AccessibleView view;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, view.x, view.y);
  view.width = widget.get_allocated_width();
  view.height = widget.get_allocated_height();
  view.showing = widget.get_mapped();
  view.visible = widget.get_visible();
  return view;
}

AccessibleView ViewOf(Gtk::Widget& top, const std::string& id) {
  AccessibleView view;
  // The root accessible is only borrowed from the widget and is not released here; the object
  // found is, at the end.
  AtkObject* object = FindById(gtk_widget_get_accessible(top.gobj()), id);
  EXPECT_NE(object, nullptr) << "no accessible " << id;
  if (!object) return view;
  if (ATK_IS_COMPONENT(object)) {
    atk_component_get_extents(ATK_COMPONENT(object), &view.x, &view.y, &view.width, &view.height,
                              ATK_XY_WINDOW);
  }
  if (AtkStateSet* states = atk_object_ref_state_set(object)) {
    view.showing = atk_state_set_contains_state(states, ATK_STATE_SHOWING);
    view.visible = atk_state_set_contains_state(states, ATK_STATE_VISIBLE);
    g_object_unref(states);
  }
  g_object_unref(object);
  return view;
}

}  // namespace test

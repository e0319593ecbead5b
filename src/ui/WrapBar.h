// A tool bar whose controls run left to right and go on in a further row where the bar is too
// narrow for them, so that a narrow window still shows every control. Its least width is its
// widest control's; its height follows its rows.
#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace ui {

class WrapBar : public Gtk::Container {
 public:
  WrapBar();
  ~WrapBar() override;

  // Each row is at least this high (none at first); a taller control makes its row taller.
  void SetRowHeight(int height);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  void forall_vfunc(gboolean include_internals, GtkCallback callback,
                    gpointer callback_data) override;
  GType child_type_vfunc() const override;

 private:
  // Where each shown control goes in a bar `width` wide, each at its natural size in a row as
  // high as the row's tallest; gives the height of all the rows.
  struct Cell {
    Gtk::Widget* child;
    Gtk::Allocation place;
  };
  int Arrange(int width, std::vector<Cell>* cells) const;

  int row_height_ = 0;
  std::vector<Gtk::Widget*> children_;
};

}  // namespace ui

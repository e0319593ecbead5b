// A status bar of fixed-width panels side by side; the last panel takes the rest of the bar.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <pangomm/layout.h>
#include <sigc++/signal.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

// One panel's text: one line of plain text, cut with an ellipsis at the panel's end. The
// panel's size does not follow its text, so a new text redraws the panel alone instead of
// laying out the window again (the panels change many times in every page load).
class StatusPanel : public Gtk::DrawingArea {
 public:
  explicit StatusPanel(const Glib::ustring& text);

  void set_text(const Glib::ustring& text);
  const Glib::ustring& get_text() const { return text_; }
  // The text as drawn: the same as get_text(), whatever markup it holds.
  Glib::ustring DrawnText() const { return layout_->get_text(); }
  // Whether the whole text fits in the panel's width, uncut.
  bool TextFits() const;
  // The panel's tooltip, plain text, which is also what assistive tools read as its
  // description; none while empty.
  void SetTip(const Glib::ustring& tip);
  const Glib::ustring& Tip() const { return tip_; }
  // After every new text.
  sigc::signal<void()> TextChanged;
  // The tooltip is about to be shown (the pointer rests on the panel, or the keyboard asks),
  // before it is: a handler may set the tip anew.
  sigc::signal<void()> TipAsked;

 protected:
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_style_updated() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  void MeasureLine();

  Glib::ustring text_;
  // The tip last given to SetTip.
  Glib::ustring tip_;
  bool pointer_inside_ = false;
  // Within GTK's asking for the tip.
  bool asked_ = false;
  Glib::RefPtr<Pango::Layout> layout_;
  int line_height_ = 0;
};

class StatusBar : public Gtk::Box {
 public:
  static constexpr int kHeight = 19;

  StatusBar();

  // Adds a panel at the right end. `width` is kept for every panel but the last one.
  void AddPanel(const char* name, int width, const std::string& text);
  StatusPanel& Panel(std::size_t index) { return *panels_.at(index).text; }
  std::size_t PanelCount() const { return panels_.size(); }
  Gtk::Widget& PanelFrame(std::size_t index) { return *panels_.at(index).frame; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct PanelWidgets {
    std::unique_ptr<Gtk::Frame> frame;
    std::unique_ptr<StatusPanel> text;
  };
  std::vector<PanelWidgets> panels_;
};

}  // namespace ui

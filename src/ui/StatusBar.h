// A status bar of fixed-width panels side by side; the last panel takes the rest of the bar.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class StatusBar : public Gtk::Box {
 public:
  static constexpr int kHeight = 19;

  StatusBar();

  // Adds a panel at the right end. `width` is kept for every panel but the last one.
  void AddPanel(const char* name, int width, const std::string& text);
  // The panel's text, shown as plain text.
  Gtk::Label& Panel(std::size_t index) { return *panels_.at(index).label; }
  std::size_t PanelCount() const { return panels_.size(); }
  Gtk::Widget& PanelFrame(std::size_t index) { return *panels_.at(index).frame; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct PanelWidgets {
    std::unique_ptr<Gtk::Frame> frame;
    std::unique_ptr<Gtk::Label> label;
  };
  std::vector<PanelWidgets> panels_;
};

}  // namespace ui

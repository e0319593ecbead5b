// The About window: the product, its author, and three links to reach him.
#pragma once

#include "settings/Settings.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <gtkmm/windowgroup.h>

#include <functional>
#include <memory>
#include <string>

class TF_Welcome : public Gtk::Window {
 public:
  // What hands a link to the desktop (Func::ShellOpen unless a test watches the links).
  using Opener = std::function<void(Gtk::Window* owner, const std::string& target)>;

  // `main_window` keeps the window above it; the window is not the main window's child, and
  // goes when the main window closes, which ends the program.
  TF_Welcome(const Settings& settings, Gtk::Window* main_window, Opener opener = {});
  ~TF_Welcome() override;

  // The links as they are handed on.
  std::string ChatLink() const;
  std::string WebMailLink() const;
  std::string HomePageLink() const;

  // Controls. The labels that take the pointer sit in event boxes of their own. The client
  // area clips the labels instead of growing to hold them all.
  Gtk::ScrolledWindow Client;
  Gtk::Fixed Layout;
  Gtk::Label Label1{"Pelorin："};
  Gtk::Label Label2{"测试浏览器"};
  Gtk::Label Label3;
  Gtk::Label Label13{"进入主页"};
  Gtk::Label Label4{"OICQ："};
  Gtk::Label Label8;
  Gtk::Label Label11{"邮箱："};
  Gtk::Label Label12;
  Gtk::EventBox Label3Events;
  Gtk::EventBox Label13Events;
  Gtk::EventBox Label8Events;
  Gtk::EventBox Label12Events;

  // Handlers.
  bool FormClose(GdkEventAny* event);
  void FormDestroy();
  void Label8Click();
  void Label13Click();
  void Label12Click();
  void Label3DblClick();

 private:
  void BuildControls();
  void WireHandlers();

  Settings settings_;
  Opener opener_;
  // A group of its own, so that its message box blocks this window only.
  Glib::RefPtr<Gtk::WindowGroup> group_;
  sigc::connection main_window_closed_;
};

// The About window while one exists; empty at start and once a window has been closed.
extern std::unique_ptr<TF_Welcome> F_Welcome;

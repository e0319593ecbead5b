#include "ui/Application.h"

#include "ui/MessageBox.h"

#include <glib-unix.h>
#include <glibmm/error.h>
#include <glibmm/exceptionhandler.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <csignal>
#include <exception>
#include <vector>

namespace ui {
namespace {

// The window that the box belongs to: the active one, else the first one shown.
Gtk::Window* ActiveWindow() {
  Gtk::Window* first = nullptr;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (!window->get_visible() || window->get_type_hint() != Gdk::WINDOW_TYPE_HINT_NORMAL) {
      continue;
    }
    if (window->is_active()) return window;
    if (!first) first = window;
  }
  return first;
}

void ShowDefaultError() {
  const std::string message = CurrentExceptionMessage();
  MessageBox(ActiveWindow(), message, kApplicationTitle, MessageIcon::Error);
}

bool& DrivenRun() {
  static bool driven = false;
  return driven;
}

}  // namespace

void SetDriven(bool driven) {
  DrivenRun() = driven;
}

bool Driven() {
  return DrivenRun();
}

std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const Glib::Error& error) {
    return error.what();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "未知错误。";
  }
}

void InstallDefaultErrorHandler() {
  static const bool installed = [] {
    Glib::add_exception_handler([] {
      // Nothing may escape from here: a second failure while showing the box is dropped.
      try {
        ShowDefaultError();
      } catch (...) {
      }
    });
    return true;
  }();
  (void)installed;
}

void RunMainWindow(Gtk::Window& window) {
  // On its close, not on its hiding: a WebDriver session minimises a window by hiding it.
  auto closed = window.signal_delete_event().connect(
      [](GdkEventAny*) {
        Gtk::Main::quit();
        return false;
      },
      true);
  // Asked to end (the session's logout, kill, Ctrl+C in a terminal): the run ends as when its
  // window is closed, and what it leaves behind goes.
  std::vector<guint> ends;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ends.push_back(g_unix_signal_add(
        signal,
        [](gpointer) -> gboolean {
          Gtk::Main::quit();
          return G_SOURCE_CONTINUE;
        },
        nullptr));
  }
  window.show();
  Gtk::Main::run();
  for (const guint end : ends) g_source_remove(end);
  closed.disconnect();
}

}  // namespace ui

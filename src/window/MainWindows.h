// The program's main windows: the first, whose close ends the run, and those that a WebDriver
// session asks for, each a window of its own with its controls.
#pragma once

#include "browser/Browser.h"
#include "command_line/CommandLine.h"
#include "settings/Settings.h"
#include "window/FWeb.h"

#include <list>
#include <memory>

class MainWindows {
 public:
  // Makes the first window, as the command line asks for it.
  MainWindows(const Settings& settings, browser::BrowserFactory& factory,
              const command_line::StartOptions& start);
  ~MainWindows();
  MainWindows(const MainWindows&) = delete;
  MainWindows& operator=(const MainWindows&) = delete;

  TF_Web& First() { return *first_; }
  // A window for the session, shown; gives its visible browser.
  browser::Browser* OpenForSession();
  // A session has begun or ended: the windows say so while it runs.
  void SessionChanged(bool running);

 private:
  void Opened(TF_Web& window);
  // The window's network conditions, which hold for the whole run, shown in every window.
  void SpreadNetwork(const TF_Web& from);

  const Settings settings_;
  browser::BrowserFactory& factory_;
  command_line::StartOptions start_;
  bool session_running_ = false;
  bool first_given_ = false;  // to a session, as the window it asked for
  std::unique_ptr<TF_Web> first_;
  std::list<std::unique_ptr<TF_Web>> others_;
};

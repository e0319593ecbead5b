// Capture mode: once the address that the window opens at start has loaded (its load event, or
// the program's error page of a load that failed), and a delay after, the page's pictures at
// each size asked for, and the end of the run with its status. A load that fails or that does
// not end in time ends the run with one line on standard error and status 1, after its picture.
#pragma once

#include "browser/Browser.h"
#include "command_line/CommandLine.h"
#include "window/FWeb.h"

#include <sigc++/connection.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Capture {
 public:
  // `address`: the one the window opens at start. `end` follows once, with the run's status.
  Capture(TF_Web& window, std::string address, command_line::Capture options,
          std::function<void(int)> end);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

 private:
  void IEDocumentComplete(const browser::DispatchPtr& pDisp);
  void LoadTimedOut();
  // The address's page is there: its pictures follow.
  void Take();
  // The next size's picture, after the delay; the end after the last.
  void TakeNextSoon();
  void TakeNext();
  void PictureSaved(const std::optional<std::string>& error);
  void End(int status, const std::string& line);

  TF_Web& window_;
  command_line::Capture options_;
  std::function<void(int)> end_;
  std::string url_;  // the address asked for, then the page's
  std::vector<std::optional<emulation::Size>> sizes_;
  std::size_t next_ = 0;
  bool taking_ = false;  // the load has ended, or its time has run out
  std::string failure_;  // the line that ends a run whose load failed
  bool ended_ = false;
  sigc::connection completion_;
  sigc::connection deadline_;
  // The latest the run ends, pictures or not: a page that stops answering never gives one.
  sigc::connection last_;
  // A picture's answer that comes after the run has ended finds the capture gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  sigc::connection wait_;
};

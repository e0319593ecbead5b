// The program's command line, `KeshIE [OPTION…] [ADDRESS]`, read in GLib's way: what a start
// is asked for, or what to say instead of starting.
#pragma once

#include "browser/Cookie.h"
#include "emulation/Emulation.h"

#include <optional>
#include <string>
#include <vector>

namespace command_line {

// What a page's request for a new window does at start (the options menu's N1 and N2).
enum class Popups { Block, ThisWindow, Window };

// A run that takes the address's pictures and ends: what it saves, at which sizes, when.
struct Capture {
  std::string path;  // FILE.png
  // Two or more: one picture each, FILE-WxH.png; else one picture at FILE.png, at the size of
  // --viewport if one was given.
  std::vector<emulation::Size> viewports;
  int delay_ms = 500;  // after the load event
  int timeout_s = 30;  // for the load
  // Where the picture at `size` goes.
  std::string PathFor(std::optional<emulation::Size> size) const;
};

struct StartOptions {
  // Opened at start in place of the blank page, as if typed into the address box.
  std::optional<std::string> address;
  Popups popups = Popups::ThisWindow;
  // N4 unchecked: the page's script errors are shown.
  bool show_script_errors = false;
  // The program may be driven by a WebDriver session.
  bool automation = false;
  // What the pages of the run's windows are given in place of the defaults.
  emulation::Settings emulation;
  // Where each top-level page's network log is written as a HAR file of its own.
  std::optional<std::string> har_dir = {};
  // The cookies the run starts with, read from the file given (JSON or cookies.txt).
  std::vector<browser::Cookie> cookies = {};
  // Where every console message of the run's pages is written, a JSON object a line.
  std::optional<std::string> console_log = {};
  // Capture mode: the address's pictures, then the end of the run.
  std::optional<Capture> capture = {};
};

// Either the options to start with, or the end of the run: the status to exit with and what
// to write first, to standard output (help, version) or to standard error (one line).
struct Parsed {
  std::optional<StartOptions> start;
  int status = 0;
  std::string out;
  std::string error;
};

// `args` as main gets them, the program's name first. `version` is what --version says.
Parsed Parse(const std::vector<std::string>& args, const std::string& version);

}  // namespace command_line

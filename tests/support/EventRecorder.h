// Writes down every event of a browser as a line ("BeforeNavigate2 /a", "DownloadBegin",
// "DocumentComplete frame", ...), so that a test compares the whole sequence at once.
#pragma once

#include "browser/Browser.h"

#include <sigc++/connection.h>

#include <functional>
#include <string>
#include <vector>

namespace test {

class EventRecorder {
 public:
  enum Kinds : unsigned {
    kNavigation = 1,     // BeforeNavigate2, NewWindow2
    kDownload = 2,       // DownloadBegin, DownloadComplete
    kCompletion = 4,     // DocumentComplete
    kStatus = 8,         // StatusTextChange
    kCommandState = 16,  // CommandStateChange
    kLoad = kNavigation | kDownload | kCompletion,
    kAll = 31,
  };

  // `origin` is cut from the front of recorded addresses, so that tables name paths only.
  EventRecorder(browser::Browser& browser, std::string origin, unsigned kinds = kLoad);
  ~EventRecorder();
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  const std::vector<std::string>& Events() const { return events_; }
  void Clear() { events_.clear(); }
  // How many recorded lines are exactly `line`.
  int Count(const std::string& line) const;
  // True once the line has been recorded.
  bool Has(const std::string& line) const { return Count(line) > 0; }

  // Asked for every BeforeNavigate2 before it is recorded; true cancels the navigation.
  std::function<bool(const std::string& url)> cancel_navigation;

 private:
  std::string Short(const std::string& url) const;

  browser::Browser& browser_;
  std::string origin_;
  std::vector<std::string> events_;
  std::vector<sigc::connection> connections_;
};

// The lines joined, one per line, for readable failure messages.
std::string Lines(const std::vector<std::string>& lines);

}  // namespace test

/*
 * Connects to a browser's signals and appends a line of text to one list as each signal fires, so
 * the list keeps the order across all kinds of event. The constructor connects only the kinds
 * asked for, and the destructor disconnects them.
 */
#include "support/EventRecorder.h"

#include <algorithm>

namespace test {

// The kinds are bits: the default kLoad is 1 + 2 + 4 = 7, so status and command state events are
// left out unless asked for.
EventRecorder::EventRecorder(browser::Browser& browser, std::string origin, unsigned kinds)
    : browser_(browser), origin_(std::move(origin)) {
  if (kinds & kNavigation) {
    connections_.push_back(
        browser.BeforeNavigate2.connect([this](const std::string& url, bool& cancel) {
          // Only ever sets the flag, so a cancellation by a handler that ran earlier stands and is
          // recorded as well.
          if (cancel_navigation && cancel_navigation(url)) cancel = true;
          events_.push_back("BeforeNavigate2 " + Short(url) + (cancel ? " (cancelled)" : ""));
        }));
    connections_.push_back(browser.NewWindow2.connect(
        [this](browser::DispatchPtr&, bool&) { events_.push_back("NewWindow2"); }));
  }
  if (kinds & kDownload) {
    connections_.push_back(
        browser.DownloadBegin.connect([this] { events_.push_back("DownloadBegin"); }));
    connections_.push_back(
        browser.DownloadComplete.connect([this] { events_.push_back("DownloadComplete"); }));
  }
  if (kinds & kCompletion) {
    connections_.push_back(browser.DocumentComplete.connect([this](const browser::DispatchPtr& p) {
      // The top document is told from a frame by comparing the event's object with the browser's
      // own.
      events_.push_back(p == browser_.Application() ? "DocumentComplete top"
                                                    : "DocumentComplete frame");
    }));
  }
  if (kinds & kStatus) {
    connections_.push_back(browser.StatusTextChange.connect(
        [this](const std::string& text) { events_.push_back("StatusTextChange " + Short(text)); }));
  }
  if (kinds & kCommandState) {
    connections_.push_back(browser.CommandStateChange.connect([this](std::int32_t command,
                                                                     bool enable) {
      events_.push_back("CommandStateChange " + std::to_string(command) + (enable ? " 1" : " 0"));
    }));
  }
}

EventRecorder::~EventRecorder() {
  // The handlers hold a pointer to this recorder, so none may stay connected once it is gone.
  for (auto& connection : connections_) connection.disconnect();
}

int EventRecorder::Count(const std::string& line) const {
  return static_cast<int>(std::ranges::count(events_, line));
}

std::string EventRecorder::Short(const std::string& url) const {
  if (!origin_.empty() && url.starts_with(origin_)) return url.substr(origin_.size());
  return url;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "  " + line + "\n";
  return text;
}

}  // namespace test

// A view's console log: the messages of the engine's console for its top-level page, from the
// start of the page's load, kept for the page's context menu to save, and written to the run's
// console file as they come while the view is one whose pages the tester watches.
#pragma once

#include "browser/Browser.h"
#include "browser/ConsoleLog.h"
#include "browser/PageReport.h"

#include <chrono>
#include <memory>
#include <string>

namespace browser::webkit {

class Console {
 public:
  Console() = default;
  // The page's last line, if it has one, goes into the file.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // From now on, the pages' messages go into `file` as well (none: into no file).
  void WriteInto(std::shared_ptr<ConsoleFile> file) { file_ = std::move(file); }
  // A new top-level page: the one before ends.
  void PageBegan(const std::string& url);
  void Reported(const ConsoleReport& report);
  // Writes the page's messages so far to `path`; `done` follows at once.
  void Save(const std::string& path, const Browser::SaveDone& done) const;
  // The name the save chooser suggests for the page's file.
  std::string FileName() const;

 private:
  void PageEnded();

  std::shared_ptr<ConsoleFile> file_;
  PageConsole page_;
  std::string url_;
  std::chrono::system_clock::time_point began_ = std::chrono::system_clock::now();
};

}  // namespace browser::webkit

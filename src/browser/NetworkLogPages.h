// The network log's pages and their files: which top-level page the log is of, whether an answer
// of the page's timing still belongs to it, and when a page's file is written into the folder for
// them (when the next page begins, once its last timing has been read while its document still
// answers; when the control goes). It knows no engine: the WebKit layer tells it the top-level
// load's steps, reads the page's timing where it is asked to, and writes the files it hands out.
#pragma once

#include "browser/NetworkLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// Which read of the page's timing an answer is for: the shown page's, of a document; or the last
// one of a page that is going, by its file's number.
struct LogRead {
  std::uint64_t document = 0;
  std::uint64_t going = 0;  // 0 for the shown page's
};

// A file of a page that goes, to write once it is taken.
struct LogFile {
  std::uint64_t number = 0;
  // Its document is still shown: its last timing is read first (in time, or the file goes without).
  bool read = false;
};

// What a read of the page's timing gave; a read that failed gives only its time origin, -1.
struct LogTiming {
  double time_origin = -1;
  bool answered = false;
  std::optional<std::string> title;
  double on_content_load = -1;
  double on_load = -1;
  std::vector<ResourceTiming> timings;
};

class NetworkLogPages {
 public:
  // From now on each page's log goes into a file of its own.
  void WriteFiles() { files_ = true; }
  bool WritesFiles() const { return files_; }

  const NetworkLog& Log() const { return log_; }
  NetworkLog& Log() { return log_; }

  // A request of the page is the log's, unless the engine makes it of itself (about:, data:), or
  // it is the error page's, which is no page of its own.
  bool Logs(const std::string& url, bool error_page_loading) const;

  // A top-level load begins, unless it is the error page's (`error_page`), which stands in for
  // the failed load: that load's page goes on. `title`: the shown document's, when one is shown.
  // Gives the file of the page that goes, where files are written and its log holds a page.
  std::optional<LogFile> LoadStarted(const std::string& url, bool error_page,
                                     NetworkLog::WallClock::time_point wall,
                                     const std::optional<std::string>& title);
  // A document is shown, at `uri` where the engine names one.
  void Committed(const std::optional<std::string>& uri, bool error_page);
  // The load is complete: while files are written, the page's timing is read now, for a page
  // that may no longer answer when it goes.
  std::optional<LogRead> LoadComplete();
  // The log is to be saved: the read to make first, none while the page's document is not shown.
  std::optional<LogRead> SaveAsked(const std::optional<std::string>& title);
  // What a read gave, into the log it was asked for while that is still the document's; false
  // for an answer that is dropped.
  bool Answered(const LogRead& read, const LogTiming& timing);
  // The file to write now, with what its read gave; none once it has been taken.
  std::optional<NetworkLog> Take(std::uint64_t number);
  // The control goes: the files still to write, the shown page's last, unread.
  std::vector<NetworkLog> AtEnd(const std::optional<std::string>& title);

 private:
  std::optional<LogFile> FileOfPage(bool read, const std::optional<std::string>& title);

  struct Going {
    std::uint64_t number = 0;
    NetworkLog log;
    std::optional<double> time_origin;
  };

  NetworkLog log_;
  std::uint64_t document_ = 0;         // counts the top-level loads begun and documents committed
  bool readable_ = false;              // the document shown is the log's page's
  std::optional<double> time_origin_;  // of the log's page's document, once read
  bool files_ = false;
  std::uint64_t files_made_ = 0;
  std::vector<Going> going_;  // files not yet taken
};

}  // namespace browser

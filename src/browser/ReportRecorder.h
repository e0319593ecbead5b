// The page report of a view's control, kept from the engine's facts: the WebKit layer feeds them
// in the order they come, and the recorder counts the resources, keeps the load's answer and
// the page's errors, and decides when the document's timing and frame tree are to be read and
// whether a read that comes back belongs to the document the report is of. It knows no engine.
#pragma once

#include "browser/LoadReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// How a resource of the page ended.
struct ResourceEnd {
  std::string url;
  int status = 0;      // the HTTP status; 0 for none
  std::string reason;  // the status's reason phrase ("Not Found")
  std::string mime_type;
  std::optional<std::uint64_t> size;  // the length the response gave
  std::optional<std::string> error;   // the engine's error, for one that failed
  bool cancelled = false;             // the page went on without it
};

// What the timing script read in a document.
struct TimingRead {
  std::optional<LoadTiming> timing;  // none where the document has no navigation timing
  std::vector<FrameLine> frames;
  std::int64_t frame_count = 0;
};

// Which top-level load a resource belongs to, and whether it is that load's document.
struct ResourceTicket {
  std::uint64_t load = 0;
  bool main = false;
};

// Which document a timing read was asked of.
struct ReadTicket {
  std::uint64_t document = 0;
};

class ReportRecorder {
 public:
  const LoadReport& Report() const { return report_; }

  // The top-level load: it begins with a new report, unless it is the error page shown for
  // the load that failed, which keeps that load's report.
  void LoadStarted(const std::string& url, bool error_page);
  void Redirected(const std::string& url);
  // A new document is shown; gives the read to make now, if one is due.
  std::optional<ReadTicket> Committed();
  // The load's own error; a cancelled load has none.
  void LoadFailed(const std::string& error, bool cancelled);
  // The load has ended; gives the read to make now, if one is due.
  std::optional<ReadTicket> LoadComplete();

  // A resource of the page begins; none for one the report does not count (the error page's
  // own). Its end counts only while the load it began in is the report's.
  std::optional<ResourceTicket> ResourceAsked(bool main);
  // False for a resource of another load.
  bool ResourceEnded(ResourceTicket ticket, const ResourceEnd& end);
  // A request that was blocked before it left, which the engine never began: asked for and
  // failed at once. False where the report does not count it (the error page's own).
  bool ResourceBlocked(const std::string& url);

  void ConsoleReported(ConsoleLine line, bool script_error);

  // The tester looks at the timing or the frame tree: they are read now if the document shown
  // is the report's, after the commit otherwise, and again once a load under way is complete.
  std::optional<ReadTicket> TimingAsked();
  // A tip that shows them is up, or has gone: while it is up, every load's document is read
  // at its commit and at its completion.
  void TipOpen(bool open);
  // False for a read of another document, which is dropped.
  bool TimingResult(ReadTicket ticket, const TimingRead& read);

 private:
  std::optional<ReadTicket> Read();

  LoadReport report_;
  std::uint64_t load_ = 0;           // counts the reports begun
  std::uint64_t document_ = 0;       // counts the loads begun and the documents committed
  std::int64_t redirects_ = 0;       // of the report's load
  bool error_page_loading_ = false;  // the error page's load, until its commit
  bool committed_ = false;           // the document shown is the report's load's
  bool wanted_ = false;              // asked for since the report's load began
  bool tip_open_ = false;
  bool read_out_ = false;  // a read made since the last commit or completion
};

}  // namespace browser

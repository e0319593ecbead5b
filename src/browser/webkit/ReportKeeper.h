// The page report of a view's control: the top-level load's facts and the page's console lines
// for its recorder, the ends of the page's resources from the page's watcher, and the reads of the
// document's timing and frame tree that the recorder asks for. ReportChanged follows a change on
// the next idle turn, once however many changes came before it.
#pragma once

#include "browser/PageReport.h"
#include "browser/ReportRecorder.h"

#include <glib.h>
#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <string>

namespace browser::webkit {

class PageResources;

class ReportKeeper {
 public:
  // `kept`: the control keeps its report. `timing` reads the document's timing; `changed`
  // raises ReportChanged.
  ReportKeeper(bool kept, PageResources& timing, std::function<void()> changed);
  ~ReportKeeper();
  ReportKeeper(const ReportKeeper&) = delete;
  ReportKeeper& operator=(const ReportKeeper&) = delete;

  bool Kept() const { return kept_; }
  const LoadReport& Report() const { return recorder_.Report(); }

  // The top-level load. `error_page_loading`: the load is the error page shown for the one that
  // failed, which keeps that load's report.
  void LoadStarted(const std::string& url, bool error_page_loading);
  void Redirected(const std::string& url);
  void Committed();
  void LoadFailed(const GError* error);
  void LoadComplete();
  void ConsoleReported(const ConsoleReport& console);

  // The tester looks at the timing or the frame tree, or a tip that shows them opens or closes.
  void TimingAsked();
  void TipOpen(bool open);

  // The page's resources, as the watcher records them: a ticket for each one counted.
  std::optional<ResourceTicket> ResourceAsked(bool main);
  void ResourceEnded(ResourceTicket ticket, const ResourceEnd& end);
  // A request of the page, or the top-level document, that the content blockers stopped.
  void ResourceBlocked(const std::string& url);

 private:
  void ChangedSoon();
  void Read(std::optional<ReadTicket> ticket);

  bool kept_;
  PageResources& timing_;
  std::function<void()> changed_;
  ReportRecorder recorder_;
  sigc::connection change_;
};

}  // namespace browser::webkit

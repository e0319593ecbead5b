// When a view's control raises DownloadBegin, DownloadComplete and DocumentComplete, decided
// from what the engine tells of its loads and what the page reports of its documents; and the
// snapshot of the document shown. It knows no engine: the WebKit layer feeds it the engine's
// facts in the order they come and raises what it gives back, in that order.
#pragma once

#include "browser/DocumentSnapshot.h"
#include "browser/PageReport.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// A load under way begins and ends (the control raises DownloadBegin and DownloadComplete for
// them, its names for a page's load, not a file's); a frame's document and last the top-level
// document complete.
enum class LoadEvent { UnderWayBegins, UnderWayEnds, FrameComplete, TopComplete };
using LoadEvents = std::vector<LoadEvent>;

class LoadSequencer {
 public:
  // The control asked the view for an address, and the engine's answers to it.
  void Asked(const std::string& url);
  // A load of the view's own (back, forward, reload): nothing to ask for again.
  void AskDropped();
  // The navigation decision for `url` was answered.
  void Decided(const std::string& url, bool cancelled);
  // A page of the program's own is to stand in for the one at `url`; its load completes as a
  // failed load's error page does.
  void StandInAsked(const std::string& url);

  // The engine's load of the top-level document.
  LoadEvents Started();
  void Committed(const std::string& uri);
  // The load failed and the engine's error page follows.
  void Failed(const std::string& uri);
  // The load ended without a page: stopped, or replaced by another load.
  void Stopped();
  LoadEvents Finished();
  // A file download began. One that a response of the current load became ends with that load;
  // one that began without a load (a link that asks to be saved) is its own begin and end.
  LoadEvents FileDownloadStarted();

  // The page's reports.
  LoadEvents Reported(const DocumentReport& report);
  LoadEvents Reported(const FrameLoadReport& report);
  // The view's page has been made in a new web process. Gives the address to ask for again:
  // the engine may replace the page's process without a word, and a load that was on its way
  // to the old one then never begins. Asked for again once.
  std::optional<std::string> PageMade();
  // The page's process has gone, and with it whatever was loading.
  LoadEvents ProcessGone();

  // The document shown, or none before the first one. A snapshot handed out does not change:
  // what the page reports later goes into a new one.
  std::shared_ptr<const DocumentSnapshot> Document() const { return document_; }

 private:
  void EndUnderWay(LoadEvents& events);
  // The document shown, to change: a copy of its own while a snapshot of it is held elsewhere.
  DocumentSnapshot& Writable();
  void Retire();
  bool IsRetired(const std::string& doc) const;
  void DropDecidedAsk();

  bool under_way_ = false;            // a load's begin given, its end not yet
  bool committed_ = false;            // the current load has committed its document
  bool error_page_expected_ = false;  // a load failed and its error page follows
  bool error_page_load_ = false;      // the current load is that error page
  std::string failed_uri_;
  std::shared_ptr<DocumentSnapshot> document_;
  std::deque<std::string> retired_documents_;  // the last few; their reports come late

  // An address asked for, until its load has begun.
  struct AskedLoad {
    std::string url;
    bool decided = false;  // the engine was let go on with it
    bool retried = false;
  };
  std::optional<AskedLoad> asked_;
};

}  // namespace browser

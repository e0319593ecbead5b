/*
 * Turns the engine's load signals and the page's reports into begin, end and completion events,
 * and keeps the snapshot of the document shown. A flag holds a load's begin until its end is
 * given, so a failed load and its error page share one pair. A commit installs a new snapshot and
 * remembers the old document's id, so that its late reports are dropped. An address asked for is
 * tracked apart from this, to be asked for once more if the page is made anew.
 */
#include "browser/LoadSequencer.h"

#include <algorithm>

namespace browser {
namespace {

constexpr std::size_t kRetiredKept = 8;

}  // namespace

void LoadSequencer::Asked(const std::string& url) {
  asked_ = AskedLoad{url};
}

void LoadSequencer::AskDropped() {
  asked_.reset();
}

void LoadSequencer::Decided(const std::string& url, bool cancelled) {
  // An answer about another address leaves the ask as it is.
  if (!asked_ || asked_->url != url) return;
  if (cancelled) {
    asked_.reset();
  } else {
    asked_->decided = true;
  }
}

void LoadSequencer::StandInAsked(const std::string& url) {
  asked_.reset();
  error_page_expected_ = true;
  failed_uri_ = url;
}

LoadEvents LoadSequencer::Started() {
  DropDecidedAsk();
  committed_ = false;
  LoadEvents events;
  if (error_page_expected_) {
    // The error page of the load that failed: it completes that load's download.
    error_page_expected_ = false;
    error_page_load_ = true;
    // The failed load is still under way, because Finished held its end back while the error page
    // was expected. The Finished of the error page, or its first report after the commit, gives
    // that end.
    if (under_way_) return events;
  } else {
    error_page_load_ = false;
  }
  EndUnderWay(events);  // a load that another one replaced before it ended
  under_way_ = true;
  events.push_back(LoadEvent::UnderWayBegins);
  return events;
}

void LoadSequencer::Committed(const std::string& uri) {
  committed_ = true;
  // This must come before document_ is replaced, since it reads the old document's id.
  Retire();
  document_ = std::make_shared<DocumentSnapshot>();
  if (error_page_load_) {
    document_->url = failed_uri_;
    document_->is_error_page = true;
  } else {
    document_->url = uri;
  }
}

void LoadSequencer::Failed(const std::string& uri) {
  DropDecidedAsk();
  error_page_expected_ = true;
  failed_uri_ = uri;
}

void LoadSequencer::Stopped() {
  DropDecidedAsk();
}

LoadEvents LoadSequencer::Finished() {
  LoadEvents events;
  if (!error_page_expected_) EndUnderWay(events);  // else its error page's load follows
  return events;
}

LoadEvents LoadSequencer::FileDownloadStarted() {
  DropDecidedAsk();
  if (under_way_) return {};
  return {LoadEvent::UnderWayBegins, LoadEvent::UnderWayEnds};
}

LoadEvents LoadSequencer::Reported(const DocumentReport& report) {
  LoadEvents events;
  if (IsRetired(report.doc)) return events;
  if (!document_) {
    document_ = std::make_shared<DocumentSnapshot>();
  } else if (!document_->id.empty() && document_->id != report.doc) {
    // A new document without a load of its own (document.open).
    Retire();
    document_ = std::make_shared<DocumentSnapshot>();
  }
  DocumentSnapshot& state = Writable();
  state.id = report.doc;
  // An error page keeps the address that failed, not the one its own document reports.
  if (!state.is_error_page) state.url = report.url;
  state.title = report.title;
  state.is_html = report.is_html;
  state.frames = report.frames;
  state.has_body = report.has_body;
  if (!report.has_body) {
    state.body.clear();
  } else if (report.body) {
    state.body = *report.body;
  }

  // Reports that come while a new load has not committed are of the document it replaces.
  if (under_way_ && !committed_) return events;
  // Parsed: the title and the frame elements are known.
  EndUnderWay(events);
  // The end was given just above, so it precedes completion. The completed mark keeps a repeated
  // Loaded report from raising TopComplete again.
  if (report.stage == DocumentReport::Stage::Loaded && !state.completed) {
    state.completed = true;
    events.push_back(LoadEvent::TopComplete);
  }
  return events;
}

LoadEvents LoadSequencer::Reported(const FrameLoadReport& report) {
  if (IsRetired(report.doc)) return {};
  if (document_ && document_->frames != report.top_frames) Writable().frames = report.top_frames;
  if (under_way_ && !committed_) return {};
  return {LoadEvent::FrameComplete};
}

DocumentSnapshot& LoadSequencer::Writable() {
  // Copy on write: a count above 1 means that a caller still holds this snapshot, which must not
  // change under it.
  if (document_.use_count() > 1) document_ = std::make_shared<DocumentSnapshot>(*document_);
  return *document_;
}

std::optional<std::string> LoadSequencer::PageMade() {
  if (!asked_ || !asked_->decided || asked_->retried) return std::nullopt;
  // The ask waits for a new decision, and retried stops a second repeat.
  asked_ = AskedLoad{asked_->url, false, true};
  return asked_->url;
}

LoadEvents LoadSequencer::ProcessGone() {
  asked_.reset();  // what comes now is the program's to decide
  error_page_expected_ = false;
  LoadEvents events;
  EndUnderWay(events);
  return events;
}

void LoadSequencer::EndUnderWay(LoadEvents& events) {
  if (!under_way_) return;
  under_way_ = false;
  events.push_back(LoadEvent::UnderWayEnds);
}

void LoadSequencer::Retire() {
  // A document that never reported has no id by which a late report could be known.
  if (!document_ || document_->id.empty()) return;
  retired_documents_.push_back(document_->id);
  if (retired_documents_.size() > kRetiredKept) retired_documents_.pop_front();
}

bool LoadSequencer::IsRetired(const std::string& doc) const {
  return std::ranges::find(retired_documents_, doc) != retired_documents_.end();
}

void LoadSequencer::DropDecidedAsk() {
  // An undecided ask stays: the event at hand may belong to an earlier load.
  if (asked_ && asked_->decided) asked_.reset();
}

}  // namespace browser

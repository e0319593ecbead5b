/*
 * Hands load, console and resource events to the recorder and acts on what it returns. A change is
 * announced through ChangedSoon; a ticket for a timing read goes to Read, which sends it through
 * PageResources and gives it back to the recorder with the answer.
 */
#include "browser/webkit/ReportKeeper.h"

#include "browser/BlockRules.h"
#include "browser/webkit/PageResources.h"
#include "browser/webkit/RequestBlocking.h"

#include <webkit2/webkit2.h>

#include <glibmm/main.h>

#include <utility>

namespace browser::webkit {

ReportKeeper::ReportKeeper(bool kept, PageResources& timing, std::function<void()> changed)
    : kept_(kept), timing_(timing), changed_(std::move(changed)) {}

// The idle handler holds a bare `this`, so a notice still waiting must go with the keeper.
ReportKeeper::~ReportKeeper() {
  change_.disconnect();
}

void ReportKeeper::LoadStarted(const std::string& url, bool error_page_loading) {
  recorder_.LoadStarted(url, error_page_loading);
  ChangedSoon();
}

void ReportKeeper::Redirected(const std::string& url) {
  recorder_.Redirected(url);
  ChangedSoon();
}

void ReportKeeper::Committed() {
  Read(recorder_.Committed());
  ChangedSoon();
}

void ReportKeeper::LoadFailed(const GError* error) {
  recorder_.LoadFailed(
      IsContentBlockerError(error) ? kBlockedReason : (error->message ? error->message : ""),
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED));
  ChangedSoon();
}

void ReportKeeper::LoadComplete() {
  Read(recorder_.LoadComplete());
}

void ReportKeeper::ConsoleReported(const ConsoleReport& console) {
  recorder_.ConsoleReported({console.message, console.source, console.line}, console.script_error);
  ChangedSoon();
}

void ReportKeeper::TimingAsked() {
  if (kept_) Read(recorder_.TimingAsked());
}

void ReportKeeper::TipOpen(bool open) {
  if (kept_) recorder_.TipOpen(open);
}

std::optional<ResourceTicket> ReportKeeper::ResourceAsked(bool main) {
  const auto ticket = recorder_.ResourceAsked(main);
  if (ticket) ChangedSoon();
  return ticket;
}

void ReportKeeper::ResourceEnded(ResourceTicket ticket, const ResourceEnd& end) {
  if (recorder_.ResourceEnded(ticket, end)) ChangedSoon();
}

void ReportKeeper::ResourceBlocked(const std::string& url) {
  if (recorder_.ResourceBlocked(url)) ChangedSoon();
}

void ReportKeeper::ChangedSoon() {
  if (change_.connected()) return;
  change_ = Glib::signal_idle().connect([this] {
    // Cleared before the call: a change made inside changed_ then finds no connection and gets a
    // turn of its own.
    change_ = {};
    changed_();
    return false;
  });
}

void ReportKeeper::Read(std::optional<ReadTicket> ticket) {
  if (!ticket) return;
  // The ticket is copied into the callback, as the answer comes later. PageResources calls back
  // only while the browser is there, and an answer without a report part, or one the recorder
  // turns down, raises no notice.
  timing_.ReadTiming(true, false, [this, ticket = *ticket](const TimingAnswer& answer) {
    if (answer.report && recorder_.TimingResult(ticket, *answer.report)) ChangedSoon();
  });
}

}  // namespace browser::webkit

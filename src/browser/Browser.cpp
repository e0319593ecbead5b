/*
 * Emits the control's events on behalf of the implementations. Every helper wraps the emission of
 * its event in Guarded, so an implementation should raise events through these helpers and not
 * call emit itself: a handler's exception would otherwise travel into the code that raised the
 * event. Answers from handlers come back through references.
 */
#include "browser/Browser.h"

#include "browser/Guard.h"

namespace browser {

// Cancel starts as false, so a navigation that no handler objects to goes on; a handler's change
// is made straight to this local.
bool Browser::RaiseBeforeNavigate2(const std::string& url) {
  bool cancel = false;
  Guarded([&] { BeforeNavigate2.emit(url, cancel); });
  return cancel;
}

// Both arguments are the caller's own variables and get no starting value here, so the caller sets
// them before the call and reads them after it.
void Browser::RaiseNewWindow2(DispatchPtr& ppDisp, bool& cancel) {
  Guarded([&] { NewWindow2.emit(ppDisp, cancel); });
}

void Browser::RaiseDocumentComplete(const DispatchPtr& pDisp) {
  Guarded([&] { DocumentComplete.emit(pDisp); });
}

void Browser::RaiseDownloadBegin() {
  Guarded([&] { DownloadBegin.emit(); });
}

void Browser::RaiseDownloadComplete() {
  Guarded([&] { DownloadComplete.emit(); });
}

void Browser::RaiseStatusTextChange(const std::string& text) {
  Guarded([&] { StatusTextChange.emit(text); });
}

void Browser::RaiseCommandStateChange(std::int32_t command, bool enable) {
  Guarded([&] { CommandStateChange.emit(command, enable); });
}

void Browser::RaiseProcessTerminated(PageEnd reason) {
  Guarded([&] { ProcessTerminated.emit(reason); });
}

void Browser::RaiseReportChanged() {
  Guarded([&] { ReportChanged.emit(); });
}

void Browser::RaiseUnresponsive() {
  Guarded([&] { Unresponsive.emit(); });
}

void Browser::RaisePagePictureAsked() {
  Guarded([&] { PagePictureAsked.emit(); });
}

void Browser::RaiseElementPictureAsked() {
  Guarded([&] { ElementPictureAsked.emit(); });
}

void Browser::RaiseDeviceBarAsked() {
  Guarded([&] { DeviceBarAsked.emit(); });
}

void Browser::RaiseConsoleLogAsked() {
  Guarded([&] { ConsoleLogAsked.emit(); });
}

void Browser::RaiseNetworkLogAsked(bool bodies) {
  Guarded([&] { NetworkLogAsked.emit(bodies); });
}

void Browser::RaiseCookiesAsked() {
  Guarded([&] { CookiesAsked.emit(); });
}

void Browser::RaiseNetworkLogNotWritten(const std::string& reason) {
  Guarded([&] { NetworkLogNotWritten.emit(reason); });
}

}  // namespace browser

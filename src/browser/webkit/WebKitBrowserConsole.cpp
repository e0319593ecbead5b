/*
 * Keeps the console messages of the current page and copies each one accepted to the file, if
 * there is one, as it comes; Save writes out the page's text on request.
 */
#include "browser/webkit/WebKitBrowserConsole.h"

#include "browser/Error.h"
#include "browser/HarFile.h"

#include <optional>
#include <utility>

namespace browser::webkit {

Console::~Console() {
  PageEnded();
}

void Console::PageBegan(const std::string& url) {
  // Comes before the reset, which would lose the count of dropped messages.
  PageEnded();
  page_ = PageConsole();
  url_ = url;
  began_ = std::chrono::system_clock::now();
}

void Console::PageEnded() {
  if (file_ && page_.Dropped() > 0) file_->Write(DroppedLine(page_.Dropped()));
}

void Console::Reported(const ConsoleReport& report) {
  ConsoleMessage message{.time = report.time,
                         .level = report.level,
                         .script_error = report.script_error,
                         .text = report.message,
                         .source = report.source,
                         .line = std::nullopt,
                         .column = std::nullopt,
                         .page = report.page,
                         .frame = report.frame};
  if (report.line > 0) message.line = report.line;
  // A message the page does not take stays out of the file too.
  if (!page_.Add(message)) return;
  if (file_) file_->Write(ConsoleMessageLine(message));
}

void Console::Save(const std::string& path, const Browser::SaveDone& done) const {
  // Stays empty on success; an Error becomes the text that done receives.
  std::optional<std::string> error;
  try {
    WriteHarFile(path, page_.Text());
  } catch (const Error& failure) {
    error = failure.what();
  }
  if (done) done(error);
}

std::string Console::FileName() const {
  std::string name = HarFileName(url_, began_);
  // Swaps the ending, which must be .har: page.har gives page.console.jsonl.
  return name.substr(0, name.size() - std::string(".har").size()) + ".console.jsonl";
}

}  // namespace browser::webkit

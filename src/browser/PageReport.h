// What a view's page tells the browser layer about itself, one type per kind of report. The
// layer's web-process extension and its error script send them; src/browser/webkit/
// PageReportCodec.h holds their form on the wire.
#pragma once

#include "browser/ConsoleLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace browser {

// The top-level document has been parsed (its title and frame elements are known), or its
// window has loaded.
struct DocumentReport {
  enum class Stage { Parsed, Loaded };
  Stage stage = Stage::Parsed;
  std::string doc;  // the extension's name for the document, new for every document
  std::string url;
  std::string title;
  bool is_html = true;
  bool has_body = false;
  std::int64_t frames = 0;
  // Left out while unchanged since the document's last report.
  std::optional<std::string> body;
};

// One of the top-level document's frame elements has loaded: its document and the frames
// inside it.
struct FrameLoadReport {
  std::string doc;  // the top-level document
  std::int64_t top_frames = 0;
};

// The view's page has been made in a web process: the first one, or one that replaced a
// process that went.
struct PageMadeReport {};

// An uncaught script error of one of the page's documents.
struct ScriptErrorReport {
  bool top = false;  // of the top-level document, not of a frame's
  std::string message;
  std::string source;
  std::int64_t line = 0;
};

// A message of the engine's console, for any of the page's documents: a call of the page's
// console API, a script error the engine caught, or one the engine raised itself (a resource
// that failed, content it blocked, a security error).
struct ConsoleReport {
  bool script_error = false;  // an uncaught script error
  std::string message;
  std::string source;
  std::int64_t line = 0;  // 0 where the engine gives none
  ConsoleLevel level = ConsoleLevel::Error;
  std::int64_t time = 0;  // when the web process had it, microseconds since the Unix epoch
  std::string page;       // the top-level document's address
  std::optional<std::string> frame;  // the frame's document's address, for a frame's message
};

// The engine's content blockers stopped a request of one of the page's documents before it left.
// Their own documents' loads are the view's to tell.
struct BlockedReport {
  std::string url;
};

using PageReport = std::variant<DocumentReport, FrameLoadReport, PageMadeReport, ScriptErrorReport,
                                ConsoleReport, BlockedReport>;

}  // namespace browser

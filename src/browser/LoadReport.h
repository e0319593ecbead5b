// What the control has seen of the load of the top-level document shown, from the navigation
// that began it on: the document's answer, the resources asked for, the page's errors, the
// document's own timing and its frames. Pure data; the windows word it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// A resource that did not load: its address, and the server's status ("404 Not Found") or the
// engine's error.
struct FailedResource {
  std::string url;
  std::string reason;
  bool operator==(const FailedResource&) const = default;
};

// A script error or an error message of the page's console.
struct ConsoleLine {
  std::string message;
  std::string source;
  std::int64_t line = 0;
  bool operator==(const ConsoleLine&) const = default;
};

// The document's navigation timing, in ms. A part the engine did not give is none.
struct LoadTiming {
  std::int64_t redirects = 0;
  std::optional<double> redirect;
  std::optional<double> dns;
  std::optional<double> connect;
  std::optional<double> tls;
  std::optional<double> first_byte;  // from the request to the response's first byte
  std::optional<double> response;
  std::optional<double> dom_ready;   // from the start to DOMContentLoaded's end
  std::optional<double> load_event;  // from the start to the load event's end
  bool operator==(const LoadTiming&) const = default;
};

// One frame of the document's frame tree: depth 1 for the top document's frames.
struct FrameLine {
  int depth = 0;
  std::string url;
  bool operator==(const FrameLine&) const = default;
};

struct LoadReport {
  static constexpr std::size_t kFailuresKept = 10;
  static constexpr std::size_t kLinesKept = 5;
  static constexpr std::size_t kFramesKept = 50;

  std::string url;  // of the top-level document
  // The document's answer: the HTTP status and its reason, or the load's error.
  std::optional<int> status;
  std::string reason;
  std::string error;
  std::string mime_type;
  std::optional<std::uint64_t> size;

  std::int64_t asked = 0;
  std::int64_t loaded = 0;
  std::int64_t failed = 0;
  std::vector<FailedResource> failures;  // the first kFailuresKept

  std::int64_t script_errors = 0;
  std::vector<ConsoleLine> first_script_errors;  // the first kLinesKept
  std::int64_t console_errors = 0;
  std::vector<ConsoleLine> first_console_errors;  // the first kLinesKept

  bool timing_read = false;  // timing and frames hold what ReadReportTiming read
  LoadTiming timing;
  std::vector<FrameLine> frames;  // in document order, the first kFramesKept
  std::int64_t frame_count = 0;   // all of them

  bool operator==(const LoadReport&) const = default;

  // Counting, with the lists kept short.
  void AddFailure(FailedResource failure);
  void AddScriptError(ConsoleLine line);
  void AddConsoleError(ConsoleLine line);
};

}  // namespace browser

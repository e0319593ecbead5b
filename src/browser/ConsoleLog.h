// The pages' console log: each message of a page's console as one JSON object, the messages that
// one page keeps (at most kKept, the rest counted), and the run's file, written line by line.
#pragma once

#include "browser/GlibOwners.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser {

enum class ConsoleLevel { Log, Info, Warning, Error, Debug };

// One message of a page's console, or one of its uncaught script errors.
struct ConsoleMessage {
  std::int64_t time = 0;  // microseconds since the Unix epoch
  ConsoleLevel level = ConsoleLevel::Log;
  bool script_error = false;
  std::string text;
  std::string source;                  // the script's address, or the document's
  std::optional<std::int64_t> line;    // 1-based; none where the engine gives none
  std::optional<std::int64_t> column;  // 1-based; none where the engine gives none
  std::string page;                    // the top-level document's address
  std::optional<std::string> frame;    // the frame's address; none for the top-level document
  bool operator==(const ConsoleMessage&) const = default;
};

// The time as ISO 8601 in UTC, to the millisecond: "2026-12-19T18:02:18.123Z".
std::string ConsoleTime(std::int64_t time);
// The message as one line of JSON, without its line break.
std::string ConsoleMessageLine(const ConsoleMessage& message);
// The line that ends a page whose messages passed the bound: {"dropped":N}.
std::string DroppedLine(std::int64_t dropped);

// The text cut to `chars` characters, with "…" after a text that was cut; made valid UTF-8.
// Inline: the web-process extension uses it too, which links GLib alone.
inline std::string CutText(const char* text, long chars) {
  if (!text) return {};
  if (!g_utf8_validate(text, -1, nullptr)) {
    const GText valid(g_utf8_make_valid(text, -1));
    return CutText(valid.get(), chars);
  }
  if (g_utf8_strlen(text, -1) <= chars) return text;
  const char* end = g_utf8_offset_to_pointer(text, chars);
  return std::string(text, static_cast<std::size_t>(end - text)) + "…";
}

// One page's messages, from the start of its load: the first kKept, and how many came after.
class PageConsole {
 public:
  static constexpr std::size_t kKept = 10000;

  // Whether the message is kept; one past the bound is only counted.
  bool Add(ConsoleMessage message);
  const std::vector<ConsoleMessage>& Messages() const { return messages_; }
  std::int64_t Dropped() const { return dropped_; }
  // The page's file: a line for each message kept, and the dropped line if any were dropped.
  std::string Text() const;

 private:
  std::vector<ConsoleMessage> messages_;
  std::int64_t dropped_ = 0;
};

// The run's console file, made anew with its folders and written a line at a time, each line
// handed to the system as it comes, so that a run that is killed keeps every line written
// before. A failure is said once on standard error; the run goes on without the file.
class ConsoleFile {
 public:
  explicit ConsoleFile(std::filesystem::path path);
  ~ConsoleFile();
  ConsoleFile(const ConsoleFile&) = delete;
  ConsoleFile& operator=(const ConsoleFile&) = delete;

  void Write(const std::string& line);
  const std::filesystem::path& Path() const { return path_; }

 private:
  void Failed(const std::string& reason);

  std::filesystem::path path_;
  struct Stream;
  std::unique_ptr<Stream> stream_;
  bool failed_ = false;
};

}  // namespace browser

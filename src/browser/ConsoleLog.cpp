/*
 * Formats console messages as JSON lines, keeps a bounded number of them for a page, and writes
 * lines to a file as they come. PageConsole holds the messages as they are and formats them when
 * Text is called, while ConsoleFile takes lines already formatted and adds the line break itself.
 * A ConsoleFile opens its stream in the constructor; after a failure there or in a write it has no
 * stream, and further writes do nothing.
 */
#include "browser/ConsoleLog.h"

#include "browser/GlibOwners.h"
#include "browser/IsoTime.h"

#include <gio/gio.h>
#include <glib.h>
#include <json-glib/json-glib.h>

#include <iostream>
#include <utility>

namespace browser {
namespace {

// Log leaves the switch for the shared return, so a value outside the enumeration is named "log"
// too. With no default case, compilers can warn when a new level is not handled.
const char* LevelName(ConsoleLevel level) {
  switch (level) {
    case ConsoleLevel::Info:
      return "info";
    case ConsoleLevel::Warning:
      return "warn";
    case ConsoleLevel::Error:
      return "error";
    case ConsoleLevel::Debug:
      return "debug";
    case ConsoleLevel::Log:
      break;
  }
  return "log";
}

// Pages may log what is not UTF-8 (a string built from bytes); JSON text must be.
void AddText(JsonBuilder* builder, const char* key, const std::string& text) {
  json_builder_set_member_name(builder, key);
  // With the length given, a NUL inside the text also counts as invalid and is replaced below, so
  // c_str() does not cut the text short.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    json_builder_add_string_value(builder, text.c_str());
  } else {
    const GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    json_builder_add_string_value(builder, valid.get());
  }
}

// The key is written even without a value, as null, so that readers find the same members in each
// line.
void AddNumber(JsonBuilder* builder, const char* key, const std::optional<std::int64_t>& value) {
  json_builder_set_member_name(builder, key);
  if (value) {
    json_builder_add_int_value(builder, *value);
  } else {
    json_builder_add_null_value(builder);
  }
}

// Gives the finished tree as text; the outermost object must be closed by then. The generator is
// left at its compact form and JSON escapes line breaks inside strings, so the result is a single
// line.
std::string Generated(JsonBuilder* builder) {
  JsonNode* root = json_builder_get_root(builder);
  const GObjectOwner<JsonGenerator> generator(json_generator_new());
  json_generator_set_root(generator.get(), root);
  json_node_unref(root);
  const GText text(json_generator_to_data(generator.get(), nullptr));
  return text.get();
}

}  // namespace

std::string ConsoleTime(std::int64_t time) {
  return IsoTimeUtc(time);
}

std::string ConsoleMessageLine(const ConsoleMessage& message) {
  const GObjectOwner<JsonBuilder> owned(json_builder_new());
  JsonBuilder* builder = owned.get();
  json_builder_begin_object(builder);
  AddText(builder, "time", ConsoleTime(message.time));
  // A script error is written as level "error" whatever its level field says; the kind tells it
  // from a console.error message.
  AddText(builder, "level", message.script_error ? "error" : LevelName(message.level));
  AddText(builder, "kind", message.script_error ? "error" : "console");
  AddText(builder, "text", message.text);
  AddText(builder, "source", message.source);
  AddNumber(builder, "line", message.line);
  AddNumber(builder, "column", message.column);
  AddText(builder, "page", message.page);
  json_builder_set_member_name(builder, "frame");
  if (message.frame) {
    AddText(builder, "frame", *message.frame);
  } else {
    json_builder_add_null_value(builder);
  }
  json_builder_end_object(builder);
  return Generated(builder);
}

std::string DroppedLine(std::int64_t dropped) {
  const GObjectOwner<JsonBuilder> owned(json_builder_new());
  json_builder_begin_object(owned.get());
  json_builder_set_member_name(owned.get(), "dropped");
  json_builder_add_int_value(owned.get(), dropped);
  json_builder_end_object(owned.get());
  return Generated(owned.get());
}

bool PageConsole::Add(ConsoleMessage message) {
  // The bound keeps the earliest messages, not the latest. After 10003 calls there are 10000
  // messages and dropped_ is 3, so Text ends with {"dropped":3}.
  if (messages_.size() >= kKept) {
    ++dropped_;
    return false;
  }
  messages_.push_back(std::move(message));
  return true;
}

std::string PageConsole::Text() const {
  std::string text;
  for (const ConsoleMessage& message : messages_) text += ConsoleMessageLine(message) + "\n";
  if (dropped_ > 0) text += DroppedLine(dropped_) + "\n";
  return text;
}

// A file output stream of GIO's writes each call through to the system at once: no buffer of
// its own holds a line back.
struct ConsoleFile::Stream {
  GObjectOwner<GFileOutputStream> out;
};

// Makes the folders, removes the old file and creates the new one, in that order. Each failure
// returns early with stream_ still empty, which turns Write into a no-op. Folders that already
// exist and an old file that does not are no failures.
ConsoleFile::ConsoleFile(std::filesystem::path path) : path_(std::move(path)) {
  const GObjectOwner<GFile> file(g_file_new_for_path(path_.c_str()));
  const GObjectOwner<GFile> folder(g_file_get_parent(file.get()));
  GErrorOwner error;
  if (folder && !g_file_make_directory_with_parents(folder.get(), nullptr, error.Out()) &&
      !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_EXISTS)) {
    Failed(error->message);
    return;
  }
  // Removed and made anew rather than replaced: GIO may replace a file by writing a new one
  // beside it and renaming it over the old one at the close, which a killed run never reaches.
  if (!g_file_delete(file.get(), nullptr, error.Out()) &&
      !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) {
    Failed(error->message);
    return;
  }
  // g_file_create refuses a file that exists, hence the removal before it.
  GObjectOwner<GFileOutputStream> out(
      g_file_create(file.get(), G_FILE_CREATE_NONE, nullptr, error.Out()));
  if (!out) {
    Failed(error->message);
    return;
  }
  stream_ = std::make_unique<Stream>(Stream{std::move(out)});
}

ConsoleFile::~ConsoleFile() {
  // A destructor has no one to report to, so the outcome of the close is ignored.
  if (stream_) g_output_stream_close(G_OUTPUT_STREAM(stream_->out.get()), nullptr, nullptr);
}

void ConsoleFile::Write(const std::string& line) {
  if (!stream_) return;
  const std::string text = line + "\n";
  GErrorOwner error;
  // write_all goes on until the whole line is out or an error occurs, where a plain write may stop
  // part of the way.
  if (!g_output_stream_write_all(G_OUTPUT_STREAM(stream_->out.get()), text.data(), text.size(),
                                 nullptr, nullptr, error.Out()) ||
      !g_output_stream_flush(G_OUTPUT_STREAM(stream_->out.get()), nullptr, error.Out())) {
    Failed(error->message);
  }
}

void ConsoleFile::Failed(const std::string& reason) {
  // The stream goes before the check of failed_, so that no later Write tries again, whether or
  // not the message has been printed.
  stream_.reset();
  if (failed_) return;
  failed_ = true;
  std::cerr << "KeshIE：无法写入控制台日志 " << path_.string() << "：" << reason << "\n";
}

}  // namespace browser

// The page reports on the wire: the user messages that the layer's web-process extension
// (extension/PageExtension.cpp) sends its view, and the messages of the error script
// (script-errors.js). Both sides encode and decode them here and nowhere else.
#pragma once

#include "browser/PageReport.h"

#include <glib.h>

#include <optional>
#include <string_view>

struct _JSCValue;

namespace browser::webkit::codec {

// A user message's name and parameters (a floating reference, for the message to take).
struct Wire {
  const char* name;
  GVariant* parameters;
};

// The message for a report of the extension's: a document, a frame's load, a page made.
Wire Encode(const DocumentReport& report);
Wire Encode(const FrameLoadReport& report);
Wire Encode(const PageMadeReport& report);
Wire Encode(const ConsoleReport& report);
Wire Encode(const BlockedReport& report);

// The report a user message carries; none for a message that is not one of ours, or whose
// parameters are not of its kind's form.
std::optional<PageReport> Decode(std::string_view name, GVariant* parameters);

// The report a message of the error script carries; none for anything else.
std::optional<ScriptErrorReport> DecodeScriptError(_JSCValue* message);

// The extension's file, in the folder the layer hands the engine.
inline constexpr const char* kExtensionFile = "libkeshie-page-extension.so";

}  // namespace browser::webkit::codec

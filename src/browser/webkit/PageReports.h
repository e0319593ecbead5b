// What the layer's web-process extension (extension/PageExtension.cpp) tells a view, as the
// engine's user messages. Both sides read their names and forms from here.
#pragma once

namespace browser::webkit::reports {

// The top-level document has been parsed, or its window has loaded. Parameters: the
// document's id (new for every document), its URL, title, whether it is an HTML document,
// whether it has a body, its frame count, and its body markup, left out while unchanged since
// the document's last report.
inline constexpr const char* kParsed = "keshie.parsed";
inline constexpr const char* kLoad = "keshie.load";
inline constexpr const char* kDocumentForm = "(sssbbxms)";

// One of the top-level document's frame elements has loaded (its document and the frames
// inside it). Parameters: the id of the top-level document, its frame count.
inline constexpr const char* kFrameLoad = "keshie.frame-load";
inline constexpr const char* kFrameForm = "(sx)";

// The view's page has been made in a web process (the first one, or one that replaced a
// process that went). Parameters: the process's id.
inline constexpr const char* kPageMade = "keshie.page";
inline constexpr const char* kPageForm = "(x)";

// The extension's file, in the folder the layer hands the engine.
inline constexpr const char* kExtensionFile = "libkeshie-page-extension.so";

}  // namespace browser::webkit::reports

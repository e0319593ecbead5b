// The files embedded in the program (the browser layer's error script, the style sheet,
// pictures, icons).
#pragma once

#include <string>
#include <string_view>

namespace keshie {

// Registers the embedded files with GIO, once; later calls do nothing.
void RegisterResources();

// Prefix of every embedded file's resource path.
inline constexpr const char* kResourcePrefix = "/org/example/KeshIE/";

// The resource path of the embedded file `name` ("keshie.css", "icons/keshie-16.png"), the
// files registered.
std::string ResourcePath(std::string_view name);

}  // namespace keshie

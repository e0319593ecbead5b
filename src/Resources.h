// The files embedded in the program (the browser layer's error script, pictures, icons).
#pragma once

namespace keshie {

// Registers the embedded files with GIO, once; later calls do nothing.
void RegisterResources();

// Prefix of every embedded file's resource path.
inline constexpr const char* kResourcePrefix = "/org/example/KeshIE/";

}  // namespace keshie

// What the tests read of a PNG file that the program wrote, and a picture for pages to show.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace test {

// The width and height in the file's header; {0, 0} for a file that is not a PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path);

// A PNG of 1 x 1 pixel, whole.
std::string TinyPng();

}  // namespace test

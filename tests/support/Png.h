// What the tests read of a PNG file that the program wrote.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace test {

// The width and height in the file's header; {0, 0} for a file that is not a PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path);

}  // namespace test

/*
 * Reads the first 24 bytes of a file, which end with a PNG header's width and height, and gives
 * those two numbers.
 */
#include "support/Png.h"

#include <fstream>
#include <vector>

namespace test {

std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> head(24);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A file shorter than 24 bytes fails the read and ends here too.
  if (!file || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {0, 0};
  // Big-endian: the bytes 0, 0, 1, 44 give 256 + 44 = 300.
  const auto word = [&](std::size_t at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
           std::uint32_t{head[at + 2]} << 8 | std::uint32_t{head[at + 3]};
  };
  return {word(16), word(20)};
}

}  // namespace test

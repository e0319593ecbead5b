// The address probe's readers against arbitrary page markup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "probe/AddressProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view markup(reinterpret_cast<const char*>(data), size);

  // The address is a piece of the markup without a "]"; present exactly when a "]" comes
  // after the first "[" (or anywhere, without one).
  const std::string address = address_probe::ExtractAddress(markup);
  FUZZ_CHECK(address.find(']') == std::string::npos);
  FUZZ_CHECK(markup.find(address) != std::string_view::npos);
  const std::size_t open = markup.find('[');
  const std::size_t close = markup.find(']');
  if (close != std::string_view::npos && (open == std::string_view::npos || open < close)) {
    const std::size_t start = open == std::string_view::npos ? 0 : open + 1;
    FUZZ_CHECK(address == markup.substr(start, close - start));
  } else {
    FUZZ_CHECK(address.empty());
  }

  FUZZ_CHECK(address_probe::HasMarker(markup) ==
             (markup.find(address_probe::kMarker) != std::string_view::npos));

  // Positions: 0 exactly when absent, otherwise between the byte offset and twice it, plus 1.
  const std::size_t dot = markup.find('.');
  const std::size_t position = address_probe::NarrowPosition(markup, ".");
  FUZZ_CHECK((position == 0) == (dot == std::string_view::npos));
  if (position != 0) FUZZ_CHECK(position >= 1 && position <= 2 * dot + 1);
  FUZZ_CHECK(address_probe::LooksLikeAddress(markup) == (position >= 1 && position <= 5));

  // A needle taken from the markup itself: its first byte tells how long, the rest is the text.
  if (size >= 1) {
    const std::string_view text = markup.substr(1);
    const std::size_t length = data[0] % 8;
    const std::string_view what = text.substr(text.size() / 2, length);
    const std::size_t at = text.find(what);
    const std::size_t narrow = address_probe::NarrowPosition(text, what);
    FUZZ_CHECK(at != std::string_view::npos && narrow >= 1 && narrow <= 2 * at + 1);
    // Text after the needle never moves its position; ASCII before it counts one each.
    FUZZ_CHECK(address_probe::NarrowPosition(std::string(text) + "x", what) == narrow);
    // (A character the needle lacks, so that the new start cannot begin a match.)
    char ascii = 'a';
    while (what.find(ascii) != std::string_view::npos) ++ascii;
    FUZZ_CHECK(address_probe::NarrowPosition(ascii + std::string(text), what) ==
               (what.empty() ? 1 : narrow + 1));
  }
  return 0;
}

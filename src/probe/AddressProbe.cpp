#include "probe/AddressProbe.h"

namespace address_probe {

bool HasMarker(std::string_view markup) {
  return markup.find(kMarker) != std::string_view::npos;
}

std::string ExtractAddress(std::string_view markup) {
  // Both brackets are ASCII, so the cut falls on character boundaries whichever way positions
  // are counted. The piece starts after the "[" (at the start without one) and runs up to the
  // "]"; a missing "]" or one before the "[" leaves nothing.
  const std::size_t open = markup.find('[');
  const std::size_t close = markup.find(']');
  if (close == std::string_view::npos) return {};
  const std::size_t start = open == std::string_view::npos ? 0 : open + 1;
  if (close < start) return {};
  return std::string(markup.substr(start, close - start));
}

std::size_t NarrowPosition(std::string_view text, std::string_view what) {
  const std::size_t at = text.find(what);
  if (at == std::string_view::npos) return 0;
  std::size_t position = 1;
  for (const char c : text.substr(0, at)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      position += 1;
    } else if (byte >= 0xC0) {
      // A lead byte: the whole character takes two; its continuation bytes add nothing.
      position += 2;
    }
  }
  return position;
}

bool LooksLikeAddress(std::string_view markup) {
  const std::size_t dot = NarrowPosition(markup, ".");
  return dot >= 1 && dot <= 5;
}

}  // namespace address_probe

// The readers of the emulation values (viewport, colour scheme, languages, time zone) against
// arbitrary text, as the command line and the emulation window hand it over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "emulation/Emulation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  emulation::Settings settings;

  // A size within range, that reads back from its own text.
  settings.viewport = emulation::ParseSize(text);
  if (settings.viewport) {
    const auto [width, height] = *settings.viewport;
    FUZZ_CHECK(width >= emulation::kMinSide && width <= emulation::kMaxSide);
    FUZZ_CHECK(height >= emulation::kMinSide && height <= emulation::kMaxSide);
    FUZZ_CHECK(emulation::ParseSize(emulation::SizeText(*settings.viewport)) == settings.viewport);
  }

  const auto scheme = emulation::ParseColorScheme(text);
  FUZZ_CHECK(scheme.has_value() == (text == "light" || text == "dark"));
  if (scheme) settings.color_scheme = *scheme;

  // Tags of letters, digits and hyphens, that read back from their own text.
  if (const auto languages = emulation::ParseLanguages(text)) {
    FUZZ_CHECK(!languages->empty());
    for (const std::string& tag : *languages) {
      FUZZ_CHECK(!tag.empty() && tag.front() != '-' && tag.back() != '-');
      for (char c : tag) {
        FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-');
      }
    }
    FUZZ_CHECK(emulation::ParseLanguages(emulation::LanguagesText(*languages)) == languages);
    settings.languages = *languages;
  }

  // A zone's name is never a path out of the zone folder.
  if (emulation::IsTimeZoneName(text)) {
    FUZZ_CHECK(!text.empty() && text.front() != '/' && text.back() != '/');
    FUZZ_CHECK(text.find("..") == std::string::npos && text.find("//") == std::string::npos);
    settings.time_zone = text;
  }

  settings.user_agent = text;
  const std::string summary = emulation::Summary(settings);
  FUZZ_CHECK(!summary.empty() || text.empty());
  return 0;
}

// The command line against arbitrary arguments: the bytes split at NUL into the arguments after
// the program's name.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "command_line/CommandLine.h"

// Cuts the input into arguments, parses them and checks the result as one of three kinds: a start,
// a text with status 0, or a failure. The first two return early, so the last checks see failures
// only.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"KeshIE"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  // The last argument has no NUL behind it and is added here: "a", NUL, "b" gives two arguments
  // after the name, and empty input gives one empty argument.
  args.push_back(arg);
  const auto parsed = command_line::Parse(args, "1.0");
  if (parsed.start) {
    // A start says nothing.
    FUZZ_CHECK(parsed.status == 0 && parsed.out.empty() && parsed.error.empty());
    const auto& emulation = parsed.start->emulation;
    if (emulation.viewport) {
      FUZZ_CHECK(emulation.viewport->width >= emulation::kMinSide &&
                 emulation.viewport->width <= emulation::kMaxSide);
      FUZZ_CHECK(emulation.viewport->height >= emulation::kMinSide &&
                 emulation.viewport->height <= emulation::kMaxSide);
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would fail the check.
    for (char c : emulation.user_agent) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
    if (!emulation.time_zone.empty()) FUZZ_CHECK(emulation::IsTimeZoneName(emulation.time_zone));
    if (parsed.start->har_dir) FUZZ_CHECK(!parsed.start->har_dir->empty());
    if (parsed.start->console_log) FUZZ_CHECK(!parsed.start->console_log->empty());
    if (const auto& capture = parsed.start->capture) {
      FUZZ_CHECK(!capture->path.empty() && parsed.start->address.has_value());
      // Either no viewports or at least two; a list of exactly one must not come out of the
      // parser.
      FUZZ_CHECK(capture->viewports.size() != 1);
      FUZZ_CHECK(capture->delay_ms >= 0 && capture->delay_ms <= 60000);
      FUZZ_CHECK(capture->timeout_s >= 1 && capture->timeout_s <= 3600);
    }
    return 0;
  }
  if (parsed.status == 0) {
    // Help or the version, on standard output.
    FUZZ_CHECK(!parsed.out.empty() && parsed.error.empty());
    return 0;
  }
  // A failure is one line on standard error.
  FUZZ_CHECK(parsed.out.empty());
  // The size is tested first, so back() is not called on an empty string.
  FUZZ_CHECK(parsed.error.size() > 1 && parsed.error.back() == '\n');
  // The first line break is also the last character, so there is exactly one.
  FUZZ_CHECK(parsed.error.find('\n') == parsed.error.size() - 1);
  FUZZ_CHECK(parsed.error.find('\r') == std::string::npos);
  return 0;
}

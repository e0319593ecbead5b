// The texts of the status panels' tooltips: what the page report and the address probe tell,
// as plain text, one fact a line. Pure functions; TF_Web sets them (FWebReport.cpp).
#pragma once

#include "browser/LoadReport.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report_text {

// What the address probe came to: which service gave the address, or none, and how long it
// took; the stages that waited too long on the way.
struct ProbeRecord {
  enum class Source { Asking, Primary, Fallback, None };
  Source source = Source::Asking;
  std::string address;
  std::optional<std::chrono::milliseconds> took;
  std::vector<std::int32_t> timed_out_stages;
  bool operator==(const ProbeRecord&) const = default;
};

// The top document's answer, its type and size; the resources; the page's errors.
std::string StateTip(const browser::LoadReport& report);
// `elapsed` is what the time panel shows; then the parts of the document's own timing that
// the engine gave.
std::string TimeTip(const std::string& elapsed, const browser::LoadTiming& timing);
// The frame tree, one address a line, indented by depth.
std::string FramesTip(const browser::LoadReport& report);
std::string IpTip(const ProbeRecord& probe);
// The whole status text while the panel cuts it; empty while it fits.
std::string LinkTip(const std::string& text, bool fits);

// A time in ms, with one decimal ("12.5 ms").
std::string Milliseconds(double ms);

}  // namespace report_text

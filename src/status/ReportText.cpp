/*
 * Turns the page report, the load timing and the probe record into tooltip texts. StateTip,
 * TimeTip, FramesTip and IpTip gather their facts as a vector of lines, leave out optional facts
 * that have no value, and pass the lines to Join. No state is kept between calls, so a text
 * depends on the arguments alone.
 */
#include "status/ReportText.h"

#include <cmath>
#include <cstdio>

namespace report_text {
namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    // The separator depends on the text so far, so empty lines at the start would leave no trace.
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::string Where(const browser::ConsoleLine& line) {
  if (line.source.empty()) return {};
  // Without a positive line number the source stands alone, so no made-up position such as \":0\"
  // appears.
  if (line.line <= 0) return line.source + "：";
  return line.source + ":" + std::to_string(line.line) + "：";
}

}  // namespace

std::string Milliseconds(double ms) {
  char text[32];
  // Rounds before printing so that halves go away from zero: 0.25 becomes 2.5, then 3, and prints
  // as \"0.3 ms\", where the format alone would work from the exact half.
  std::snprintf(text, sizeof text, "%.1f ms", std::round(ms * 10) / 10);
  return text;
}

std::string StateTip(const browser::LoadReport& report) {
  std::vector<std::string> lines;
  // An error text takes the place of the HTTP status, even when the report has both.
  if (!report.error.empty()) {
    lines.push_back("载入错误：" + report.error);
  } else if (report.status) {
    std::string status = "HTTP 状态：" + std::to_string(*report.status);
    if (!report.reason.empty()) status += " " + report.reason;
    lines.push_back(status);
  } else {
    lines.push_back("HTTP 状态：未知");
  }
  if (!report.mime_type.empty()) lines.push_back("类型：" + report.mime_type);
  if (report.size) lines.push_back("大小：" + std::to_string(*report.size) + " 字节");
  lines.push_back("资源：请求 " + std::to_string(report.asked) + "，已载入 " +
                  std::to_string(report.loaded) + "，失败 " + std::to_string(report.failed));
  // The counts are fields of their own, not the lengths of these lists, so a count may exceed what
  // is listed below it.
  for (const auto& failure : report.failures) {
    lines.push_back("  " + failure.url + "（" + failure.reason + "）");
  }
  lines.push_back("脚本错误：" + std::to_string(report.script_errors));
  for (const auto& error : report.first_script_errors) {
    lines.push_back("  " + Where(error) + error.message);
  }
  lines.push_back("控制台错误：" + std::to_string(report.console_errors));
  for (const auto& error : report.first_console_errors) {
    lines.push_back("  " + Where(error) + error.message);
  }
  return Join(lines);
}

std::string TimeTip(const std::string& elapsed, const browser::LoadTiming& timing) {
  std::vector<std::string> lines{"自命令起：" + elapsed};
  if (timing.redirects > 0) {
    std::string line = "重定向：" + std::to_string(timing.redirects) + " 次";
    if (timing.redirect) line += "，" + Milliseconds(*timing.redirect);
    lines.push_back(line);
  }
  const auto part = [&](const char* name, const std::optional<double>& ms) {
    // Tests for presence, not for zero: a part that took no time still shows as \"0.0 ms\".
    if (ms) lines.push_back(std::string(name) + "：" + Milliseconds(*ms));
  };
  part("DNS", timing.dns);
  part("连接", timing.connect);
  part("TLS", timing.tls);
  part("请求至首字节", timing.first_byte);
  part("响应", timing.response);
  part("DOM 就绪", timing.dom_ready);
  part("载入事件", timing.load_event);
  return Join(lines);
}

std::string FramesTip(const browser::LoadReport& report) {
  if (report.frame_count == 0) return "无框架";
  std::vector<std::string> lines;
  for (const auto& frame : report.frames) {
    // Depth 1 gets no indent and depth 3 gets four spaces; the max keeps a depth of 0 from turning
    // into a huge unsigned length.
    lines.push_back(std::string(2 * static_cast<std::size_t>(std::max(frame.depth - 1, 0)), ' ') +
                    frame.url);
  }
  const auto shown = static_cast<std::int64_t>(report.frames.size());
  // With 120 frames counted and 100 listed, the last line speaks of 20 more.
  if (report.frame_count > shown) {
    lines.push_back("……另有 " + std::to_string(report.frame_count - shown) + " 个框架");
  }
  return Join(lines);
}

std::string IpTip(const ProbeRecord& probe) {
  std::vector<std::string> lines;
  for (const std::int32_t stage : probe.timed_out_stages) {
    lines.push_back("第 " + std::to_string(stage) + " 步超时");
  }
  switch (probe.source) {
    case ProbeRecord::Source::Asking:
      lines.push_back("地址服务：正在询问..");
      break;
    case ProbeRecord::Source::Primary:
      lines.push_back("地址服务：主服务");
      break;
    case ProbeRecord::Source::Fallback:
      lines.push_back("地址服务：备用服务");
      break;
    case ProbeRecord::Source::None:
      lines.push_back("地址服务：无");
      break;
  }
  if (!probe.address.empty()) lines.push_back("地址：" + probe.address);
  if (probe.took) lines.push_back("用时：" + std::to_string(probe.took->count()) + " ms");
  return Join(lines);
}

std::string LinkTip(const std::string& text, bool fits) {
  return fits ? std::string() : text;
}

}  // namespace report_text

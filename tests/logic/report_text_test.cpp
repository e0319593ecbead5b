/*
 * Compares whole tip texts with those expected for loads, timings, frames, address probes and
 * links, and checks how long the lists in a load report may grow. Tables pair an input with its
 * text and run through one loop, so the order of lines, their breaks and the rounding are all
 * pinned. An optional value left unset must lose its line rather than show a zero. The inputs are
 * made by hand or by the shared fixture; no page is loaded.
 */
#include "status/ReportText.h"
#include "support/ReportFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using browser::LoadReport;

TEST(ReportText, StateTipTellsTheAnswerTheResourcesAndTheErrors) {
  const LoadReport loaded = test::ReportWithErrors();

  LoadReport failed;
  failed.error = "Could not connect: Connection refused";

  const LoadReport unknown;

  // An error takes the place of the status line; with neither an error nor a status the tip calls
  // the status unknown. The counts are shown even at 0.
  const struct {
    const LoadReport* report;
    const char* text;
  } cases[] = {
      {&loaded,
       "HTTP 状态：200 OK\n类型：text/html\n大小：512 字节\n资源：请求 5，已载入 3，失败 2\n"
       "  http://127.0.0.1:8080/missing.png（404 Not Found）\n"
       "  http://127.0.0.1:39117/x.png（Could not connect to 127.0.0.1: 连接被拒绝）\n"
       "脚本错误：1\n  http://127.0.0.1:8080/errors:6：ReferenceError: Can't find variable: nope\n"
       "控制台错误：2\n  <i>first</i>\n  http://127.0.0.1:8080/errors:9：second"},
      {&failed,
       "载入错误：Could not connect: Connection refused\n资源：请求 0，已载入 0，失败 0\n"
       "脚本错误：0\n控制台错误：0"},
      {&unknown, "HTTP 状态：未知\n资源：请求 0，已载入 0，失败 0\n脚本错误：0\n控制台错误：0"},
  };
  for (const auto& c : cases) EXPECT_EQ(report_text::StateTip(*c.report), c.text);
}

TEST(ReportText, ListsAreCutButCountsAreWhole) {
  LoadReport report;
  // The first entries are kept: of u0 to u11 the list ends at u9, ten long, while `failed` reaches
  // 12. Both error lists stop at five.
  for (int i = 0; i < 12; ++i) report.AddFailure({"u" + std::to_string(i), "404 Not Found"});
  for (int i = 0; i < 7; ++i) report.AddScriptError({"e" + std::to_string(i), "", 0});
  for (int i = 0; i < 6; ++i) report.AddConsoleError({"c" + std::to_string(i), "", 0});
  EXPECT_EQ(report.failed, 12);
  EXPECT_EQ(report.failures.size(), 10u);
  EXPECT_EQ(report.failures.back().url, "u9");
  EXPECT_EQ(report.script_errors, 7);
  EXPECT_EQ(report.first_script_errors.size(), 5u);
  EXPECT_EQ(report.console_errors, 6);
  EXPECT_EQ(report.first_console_errors.size(), 5u);
}

TEST(ReportText, TimeTipLeavesOutWhatTheEngineDidNotGive) {
  browser::LoadTiming full;
  // One decimal, rounded: 3.25 shows as 3.3 and 21.96 as 22.0. A response of 0.04 still gets its
  // line, as 0.0, because it was given.
  full.redirects = 2;
  full.redirect = 3.25;
  full.dns = 0.5;
  full.connect = 1;
  full.tls = 2;
  full.first_byte = 4;
  full.response = 0.04;
  full.dom_ready = 20;
  full.load_event = 21.96;
  browser::LoadTiming some;
  some.first_byte = 1.5;
  some.load_event = 10;
  const struct {
    browser::LoadTiming timing;
    const char* text;
  } cases[] = {
      {full,
       "自命令起：1.250秒\n重定向：2 次，3.3 ms\nDNS：0.5 ms\n连接：1.0 ms\nTLS：2.0 ms\n"
       "请求至首字节：4.0 ms\n响应：0.0 ms\nDOM 就绪：20.0 ms\n载入事件：22.0 ms"},
      {some, "自命令起：1.250秒\n请求至首字节：1.5 ms\n载入事件：10.0 ms"},
      {{}, "自命令起：1.250秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(report_text::TimeTip("1.250秒", c.timing), c.text);
}

TEST(ReportText, FramesTipIndentsByDepthAndTellsWhatIsLeftOut) {
  LoadReport report;
  EXPECT_EQ(report_text::FramesTip(report), "无框架");
  report.frames = {{1, "http://a/1"}, {2, "http://a/1a"}, {1, "http://a/2"}};
  report.frame_count = 3;
  EXPECT_EQ(report_text::FramesTip(report), "http://a/1\n  http://a/1a\nhttp://a/2");
  // The last line counts the frames not listed: 60 less the 3 above it is 57.
  report.frame_count = 60;
  EXPECT_EQ(report_text::FramesTip(report),
            "http://a/1\n  http://a/1a\nhttp://a/2\n……另有 57 个框架");
}

TEST(ReportText, IpTipTellsTheServiceTheAddressAndTheTime) {
  using Source = report_text::ProbeRecord::Source;
  // Steps that timed out come first, then the source. While asking there is no duration and so no
  // time line; without a source there is no address line.
  const struct {
    report_text::ProbeRecord probe;
    const char* text;
  } cases[] = {
      {{Source::Asking, "", std::nullopt, {}}, "地址服务：正在询问.."},
      {{Source::Primary, "1.2.3.4", 120ms, {}}, "地址服务：主服务\n地址：1.2.3.4\n用时：120 ms"},
      {{Source::Fallback, "5.6.7.8", 3100ms, {2}},
       "第 2 步超时\n地址服务：备用服务\n地址：5.6.7.8\n用时：3100 ms"},
      {{Source::None, "", 9000ms, {1, 2, 3}},
       "第 1 步超时\n第 2 步超时\n第 3 步超时\n地址服务：无\n用时：9000 ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(report_text::IpTip(c.probe), c.text);
}

TEST(ReportText, LinkTipOnlyWhileTheTextIsCut) {
  // True means that the link's text is shown in full, so the tip has nothing to add.
  EXPECT_EQ(report_text::LinkTip("http://a.test/long", true), "");
  EXPECT_EQ(report_text::LinkTip("http://a.test/long", false), "http://a.test/long");
}

}  // namespace

/*
 * Turns the argument list into a Parsed: either the options to start with, or the text and exit
 * status that end the run. Parse lets GLib split the arguments into flags and raw strings, then
 * tests each string with the helpers here and in emulation and copies what passes into
 * StartOptions. The first value that fails ends the work through Failed, so one line is reported
 * even when several values are bad. The screenshot checks come last because they need the address
 * and the viewport sizes gathered before them. Capture::PathFor works on the finished result,
 * giving the file path for a size.
 */
#include "command_line/CommandLine.h"

#include "browser/CookieFile.h"
#include "browser/Error.h"
#include "browser/GlibOwners.h"
#include "emulation/NetworkProfiles.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace command_line {
namespace {

constexpr const char* kProgram = "KeshIE";

// The usage, in the program's language. Written out rather than taken from GOptionContext's
// help, whose headings follow the locale's translation of GLib.
std::string Usage() {
  // Nothing ties this text to the option table in Parse: a new option, a changed range or a
  // changed default has to be entered here by hand as well, such as the 500 ms and 30 s that
  // Capture holds.
  return std::string("用法：\n  ") + kProgram +
         " [选项…] [地址]\n"
         "\n"
         "Kesh测试浏览器：打开网页，在页面中执行脚本，查看页面的加载情况。\n"
         "给出地址时，启动后打开它，如同在地址栏中输入后按“转到”。\n"
         "\n"
         "选项：\n"
         "  -h, --help                         显示此帮助并退出\n"
         "  --version                          显示程序名称和版本并退出\n"
         "  --popups=block|this-window|window  页面打开新窗口时：禁止打开、在本窗口打开"
         "（默认）、打开新窗口\n"
         "  --script-errors=show|silent        显示页面的脚本错误提示，或不显示（默认）\n"
         "  --automation                       允许 WebDriver（WebKitWebDriver）控制本程序\n"
         "  --viewport=宽x高                   页面视口的大小（CSS 像素，各 200 到 4000）\n"
         "  --user-agent=字符串                页面得到的用户代理\n"
         "  --color-scheme=light|dark          页面的配色方案：浅色、深色\n"
         "  --lang=语言,…                      页面的语言，如 zh-CN,en-US\n"
         "  --time-zone=时区                   页面的时区（IANA 名称，如 Asia/Shanghai）\n"
         "  --throttle=3g|slow-4g|fast-4g      限制页面的网速：3G（延迟 2000 毫秒，下行 400、"
         "上行 400 kbit/s）、慢速 4G（562，1600，750）、快速 4G（165，9000，1500）\n"
         "  --throttle=延迟:下行:上行          自定义限速：延迟（毫秒，至多 60000）、下行和上行"
         "（kbit/s，0 为不限）\n"
         "  --offline                          页面离线：请求都不到达网络\n"
         "  --block=模式                       拦截网址与模式相符的请求（* 代表任意字符），"
         "可多次给出\n"
         "  --har-dir=目录                     把每个页面的网络日志写成此目录中的 HAR 文件"
         "（下一个页面开始时、程序结束时）\n"
         "  --cookies=文件                     启动时带上文件中的 cookie（JSON 或 cookies.txt），"
         "在第一个请求之前\n"
         "  --console-log=文件                 把页面控制台的每条消息写入此文件，每行一个 JSON 对象"
         "（JSON Lines）\n"
         "\n"
         "截图模式（需要显示器，可用 xvfb-run）：\n"
         "  --screenshot=文件.png              打开地址，等待 load 事件后保存整页截图并退出；"
         "加载失败或超时时退出状态为 1\n"
         "  --viewport=宽x高,…                 截图模式中可给多个视口，每个保存为 文件-宽x高.png\n"
         "  --screenshot-delay=毫秒            load 事件后等待的时间（默认 500，0 到 60000）\n"
         "  --screenshot-timeout=秒            等待加载的最长时间（默认 30，1 到 3600）\n";
}

struct Choice {
  const char* word;
  int value;
};

// The value's meaning among `choices`, or the line that says it is none of them.
std::optional<int> Choose(const char* option, const std::string& value,
                          const std::vector<Choice>& choices, std::string& error) {
  // Collects the words passed over, so that when no choice has matched it holds the full list for
  // the message. A match returns early and leaves `error` untouched. The comparison is exact, so
  // "Block" is refused for "block".
  std::string words;
  for (const Choice& choice : choices) {
    if (value == choice.word) return choice.value;
    words += (words.empty() ? "" : "、") + std::string(choice.word);
  }
  error = std::string(kProgram) + "：选项 " + option + " 的值无效：“" + value + "”（可选：" +
          words + "）\n";
  return std::nullopt;
}

struct StrvFree {
  void operator()(gchar** strv) const { g_strfreev(strv); }
};
struct ContextFree {
  void operator()(GOptionContext* context) const { g_option_context_free(context); }
};

// The line that says what the value of `option` should have been.
std::string BadValue(const char* option, const std::string& value, const char* expected) {
  return std::string(kProgram) + "：选项 " + option + " 的值无效：“" + value + "”（" + expected +
         "）\n";
}

// One line, whatever the arguments it quotes hold: their control characters are written as
// escapes (a line break as \n); all else stays as it is.
Parsed Failed(const std::string& line) {
  // Characters g_strescape must leave alone. Without the bytes 0x80 to 0xff, each byte of the
  // Chinese text would come out as an octal escape; without the quote and the backslash, those two
  // would gain a backslash in front. Built once, at the first failure.
  static const std::string kept = [] {
    std::string bytes = "\"\\";
    for (int byte = 0x80; byte <= 0xff; ++byte) bytes += static_cast<char>(byte);
    return bytes;
  }();
  // The line's own final break has to go before escaping, or it would be printed as the two
  // characters \n. One is put back afterwards.
  const std::string text = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
  Parsed parsed;
  parsed.status = 1;
  parsed.error = browser::GText(g_strescape(text.c_str(), kept.c_str())).get() + std::string("\n");
  return parsed;
}

// A whole number from `low` to `high`, in decimal digits alone.
std::optional<int> Number(const char* text, int low, int high) {
  // GLib's function refuses an empty text, a sign, blanks and trailing characters, and takes both
  // bounds as valid: with 0 and 60000, "60000" passes while "+5" and "60001" do not. `low` must
  // not be negative, since the cast to unsigned would make it huge. The result fits an int because
  // `high` is one.
  guint64 value = 0;
  if (!g_ascii_string_to_unsigned(text, 10, static_cast<guint64>(low), static_cast<guint64>(high),
                                  &value, nullptr)) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// One size or more, separated by commas; none when one of them is not a size.
std::optional<std::vector<emulation::Size>> Sizes(const char* text) {
  const std::unique_ptr<gchar*, StrvFree> parts(g_strsplit(text, ",", -1));
  std::vector<emulation::Size> sizes;
  for (gchar** part = parts.get(); *part; ++part) {
    const auto size = emulation::ParseSize(*part);
    if (!size) return std::nullopt;
    sizes.push_back(*size);
  }
  // g_strsplit returns no parts at all for an empty text, so --viewport= gets here with nothing
  // collected; refusing it lets the caller use front().
  if (sizes.empty()) return std::nullopt;
  return sizes;
}

}  // namespace

// Works in stages whose order matters: GLib's parse, taking ownership of what it allocated, its
// failure, then help, version and the values. So --help wins over --version and over a bad value
// such as --popups=x, but not over an option GLib does not know, which fails before `help` is
// looked at.
Parsed Parse(const std::vector<std::string>& args, const std::string& version) {
  gboolean help = FALSE;
  gboolean show_version = FALSE;
  gboolean automation = FALSE;
  gchar* popups = nullptr;
  gchar* script_errors = nullptr;
  gchar* viewport = nullptr;
  gchar* user_agent = nullptr;
  gchar* color_scheme = nullptr;
  gchar* lang = nullptr;
  gchar* time_zone = nullptr;
  gchar* throttle = nullptr;
  gboolean offline = FALSE;
  gchar** block = nullptr;
  gchar** remaining = nullptr;
  gchar* har_dir = nullptr;
  gchar* cookies = nullptr;
  gchar* console_log = nullptr;
  gchar* screenshot = nullptr;
  gchar* screenshot_delay = nullptr;
  gchar* screenshot_timeout = nullptr;
  // Each entry points at the variable above that GLib fills; one left null or FALSE means the
  // option was not given. A string option given twice keeps the last value, while the array kind,
  // used for --block and the addresses, gathers them all. Delay and timeout are read as strings so
  // that Number can apply their limits and the message stays this program's. The empty last entry
  // ends the table and is counted in the 21.
  std::array<GOptionEntry, 21> entries{{
      {"help", 'h', 0, G_OPTION_ARG_NONE, &help, nullptr, nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &show_version, nullptr, nullptr},
      {"popups", 0, 0, G_OPTION_ARG_STRING, &popups, nullptr, nullptr},
      {"script-errors", 0, 0, G_OPTION_ARG_STRING, &script_errors, nullptr, nullptr},
      {"automation", 0, 0, G_OPTION_ARG_NONE, &automation, nullptr, nullptr},
      {"viewport", 0, 0, G_OPTION_ARG_STRING, &viewport, nullptr, nullptr},
      {"user-agent", 0, 0, G_OPTION_ARG_STRING, &user_agent, nullptr, nullptr},
      {"color-scheme", 0, 0, G_OPTION_ARG_STRING, &color_scheme, nullptr, nullptr},
      {"lang", 0, 0, G_OPTION_ARG_STRING, &lang, nullptr, nullptr},
      {"time-zone", 0, 0, G_OPTION_ARG_STRING, &time_zone, nullptr, nullptr},
      {"throttle", 0, 0, G_OPTION_ARG_STRING, &throttle, nullptr, nullptr},
      {"offline", 0, 0, G_OPTION_ARG_NONE, &offline, nullptr, nullptr},
      {"block", 0, 0, G_OPTION_ARG_STRING_ARRAY, &block, nullptr, nullptr},
      {"har-dir", 0, 0, G_OPTION_ARG_FILENAME, &har_dir, nullptr, nullptr},
      {"cookies", 0, 0, G_OPTION_ARG_FILENAME, &cookies, nullptr, nullptr},
      {"console-log", 0, 0, G_OPTION_ARG_FILENAME, &console_log, nullptr, nullptr},
      {"screenshot", 0, 0, G_OPTION_ARG_FILENAME, &screenshot, nullptr, nullptr},
      {"screenshot-delay", 0, 0, G_OPTION_ARG_STRING, &screenshot_delay, nullptr, nullptr},
      {"screenshot-timeout", 0, 0, G_OPTION_ARG_STRING, &screenshot_timeout, nullptr, nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_STRING_ARRAY, &remaining, nullptr, nullptr},
      {},
  }};
  const std::unique_ptr<GOptionContext, ContextFree> context(g_option_context_new(nullptr));
  // Its own --help, in the program's language; GLib's would also take --help-all and the like.
  g_option_context_set_help_enabled(context.get(), FALSE);
  g_option_context_add_main_entries(context.get(), entries.data(), nullptr);

  // parse_strv takes out of the vector what it parses, freeing it, and leaves the rest.
  const std::unique_ptr<gchar*, StrvFree> strv(g_new0(gchar*, args.size() + 1));
  // The extra zeroed slot from g_new0 is the null that ends the vector. The strings are copied
  // because GLib frees the entries it consumes.
  for (std::size_t i = 0; i < args.size(); ++i) strv.get()[i] = g_strdup(args[i].c_str());
  gchar** parsed_strv = strv.get();
  browser::GErrorOwner error;
  const bool ok = g_option_context_parse_strv(context.get(), &parsed_strv, error.Out());
  // What GLib allocated gets an owner before the first return below, the failed parse included, so
  // no path has to free by hand. From here on an owner that tests true means the option was given,
  // even with an empty value.
  const std::unique_ptr<gchar*, StrvFree> addresses(remaining);
  const browser::GText popups_text(popups);
  const browser::GText script_errors_text(script_errors);
  const browser::GText viewport_text(viewport);
  const browser::GText user_agent_text(user_agent);
  const browser::GText color_scheme_text(color_scheme);
  const browser::GText lang_text(lang);
  const browser::GText time_zone_text(time_zone);
  const browser::GText throttle_text(throttle);
  const std::unique_ptr<gchar*, StrvFree> blocked(block);
  const browser::GText har_dir_text(har_dir);
  const browser::GText cookies_text(cookies);
  const browser::GText console_log_text(console_log);
  const browser::GText screenshot_text(screenshot);
  const browser::GText screenshot_delay_text(screenshot_delay);
  const browser::GText screenshot_timeout_text(screenshot_timeout);
  if (!ok) return Failed(std::string(kProgram) + "：" + error->message + "\n");

  if (help) {
    Parsed parsed;
    parsed.out = Usage();
    return parsed;
  }
  if (show_version) {
    Parsed parsed;
    parsed.out = std::string(kProgram) + " " + version + "\n";
    return parsed;
  }
  StartOptions start;
  std::string line;
  std::vector<emulation::Size> viewports;
  if (popups_text) {
    const auto chosen = Choose("--popups", popups_text.get(),
                               {{"block", static_cast<int>(Popups::Block)},
                                {"this-window", static_cast<int>(Popups::ThisWindow)},
                                {"window", static_cast<int>(Popups::Window)}},
                               line);
    if (!chosen) return Failed(line);
    start.popups = static_cast<Popups>(*chosen);
  }
  if (script_errors_text) {
    const auto chosen =
        Choose("--script-errors", script_errors_text.get(), {{"show", 1}, {"silent", 0}}, line);
    if (!chosen) return Failed(line);
    start.show_script_errors = *chosen == 1;
  }
  start.automation = automation;
  if (viewport_text) {
    const auto sizes = Sizes(viewport_text.get());
    // A list of sizes is accepted only for pictures, so "1280x800,390x844" without --screenshot
    // fails here, with the same message as a malformed size.
    if (!sizes || (sizes->size() > 1 && !screenshot_text)) {
      return Failed(BadValue("--viewport", viewport_text.get(),
                             "宽x高，各 200 到 4000；多个尺寸以逗号分隔，只用于 --screenshot"));
    }
    // One size becomes the page's viewport, in screenshot mode too. With several,
    // emulation.viewport is left unset and the list waits in `viewports` for the Capture below.
    // The front is copied before the move empties the vector.
    if (sizes->size() == 1) start.emulation.viewport = sizes->front();
    viewports = std::move(*sizes);
  }
  if (user_agent_text) {
    const std::string value = user_agent_text.get();
    // A header's value: one line of printable text.
    const bool printable = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
      // The cast matters: where char is signed, the bytes of non-ASCII UTF-8 text are negative and
      // would fail the test. Tabs and line breaks, below 0x20, are refused.
      return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    });
    // Not echoed: the value may hold line breaks.
    if (!printable) {
      return Failed(std::string(kProgram) + "：选项 --user-agent 的值无效：须为一行非空的文字\n");
    }
    start.emulation.user_agent = value;
  }
  if (color_scheme_text) {
    const auto scheme = emulation::ParseColorScheme(color_scheme_text.get());
    if (!scheme)
      return Failed(BadValue("--color-scheme", color_scheme_text.get(), "可选：light、dark"));
    start.emulation.color_scheme = *scheme;
  }
  if (lang_text) {
    auto languages = emulation::ParseLanguages(lang_text.get());
    if (!languages) {
      return Failed(BadValue("--lang", lang_text.get(), "以逗号分隔的语言标记，如 zh-CN,en-US"));
    }
    start.emulation.languages = std::move(*languages);
  }
  if (time_zone_text) {
    if (!emulation::IsTimeZoneName(time_zone_text.get())) {
      return Failed(
          BadValue("--time-zone", time_zone_text.get(), "IANA 时区名称，如 Asia/Shanghai"));
    }
    start.emulation.time_zone = time_zone_text.get();
  }
  if (throttle_text) {
    const auto chosen = emulation::ParseThrottle(throttle_text.get());
    if (!chosen) {
      return Failed(BadValue("--throttle", throttle_text.get(),
                             "可选：3g、slow-4g、fast-4g，或 延迟毫秒:下行kbit/s:上行kbit/s，"
                             "延迟至多 60000，速率至多 10000000，0 为不限"));
    }
    start.emulation.network.throttle = *chosen;
  }
  start.emulation.network.offline = offline;
  // `blocked` holds null when --block was not given, hence the test of the pointer before its
  // target. Patterns are kept in the order written, and the first bad one ends the parse with
  // itself quoted.
  for (gchar** pattern = blocked.get(); pattern && *pattern; ++pattern) {
    if (!emulation::IsBlockPattern(*pattern)) {
      return Failed(BadValue("--block", *pattern,
                             "网址模式，* 代表任意字符；不能为空，不含空白或控制字符，"
                             "至多 2000 个字符"));
    }
    start.emulation.network.blocked.emplace_back(*pattern);
  }
  if (har_dir_text) {
    if (!*har_dir_text) {
      return Failed(std::string(kProgram) + "：选项 --har-dir 需要一个目录\n");
    }
    start.har_dir = har_dir_text.get();
  }
  if (cookies_text) {
    if (!*cookies_text) return Failed(std::string(kProgram) + "：选项 --cookies 需要一个文件\n");
    // The file is read during parsing, so a browser::Error ends the run with status 1 before
    // anything starts. Exceptions of other types pass on to Parse's caller.
    try {
      start.cookies = browser::cookie_file::Read(cookies_text.get());
    } catch (const browser::Error& error) {
      return Failed(std::string(kProgram) + "：" + error.what() + "\n");
    }
  }
  if (console_log_text) {
    if (!*console_log_text) {
      return Failed(std::string(kProgram) + "：选项 --console-log 需要一个文件\n");
    }
    start.console_log = console_log_text.get();
  }
  if (addresses && addresses.get()[0]) {
    // Index 1 may be read because index 0 is not the closing null. Of several extra addresses only
    // the first is named.
    if (addresses.get()[1]) {
      return Failed(std::string(kProgram) + "：只能给出一个地址，多余的是：“" + addresses.get()[1] +
                    "”\n");
    }
    start.address = addresses.get()[0];
  }
  if (!screenshot_text && (screenshot_delay_text || screenshot_timeout_text)) {
    return Failed(std::string(kProgram) + "：选项 " +
                  (screenshot_delay_text ? "--screenshot-delay" : "--screenshot-timeout") +
                  " 只用于 --screenshot\n");
  }
  if (screenshot_text) {
    if (!*screenshot_text) {
      return Failed(std::string(kProgram) + "：选项 --screenshot 需要一个文件\n");
    }
    if (!start.address) {
      return Failed(std::string(kProgram) + "：--screenshot 需要一个地址\n");
    }
    Capture capture;
    capture.path = screenshot_text.get();
    // For a single size the list stays empty, since that size already sits in emulation.viewport
    // and PathFor then returns the plain path.
    if (viewports.size() > 1) capture.viewports = std::move(viewports);
    if (screenshot_delay_text) {
      const auto delay = Number(screenshot_delay_text.get(), 0, 60000);
      if (!delay) {
        return Failed(
            BadValue("--screenshot-delay", screenshot_delay_text.get(), "0 到 60000 毫秒"));
      }
      capture.delay_ms = *delay;
    }
    if (screenshot_timeout_text) {
      const auto timeout = Number(screenshot_timeout_text.get(), 1, 3600);
      if (!timeout) {
        return Failed(
            BadValue("--screenshot-timeout", screenshot_timeout_text.get(), "1 到 3600 秒"));
      }
      capture.timeout_s = *timeout;
    }
    start.capture = std::move(capture);
  }
  Parsed parsed;
  parsed.start = std::move(start);
  return parsed;
}

std::string Capture::PathFor(std::optional<emulation::Size> size) const {
  // With "page.png" and two sizes in the list, 1280 by 800 gives "page-1280x800.png"; with fewer
  // than two, or no size passed, the path comes back exactly as given.
  if (!size || viewports.size() < 2) return path;
  // A path without the ending serves whole as the stem, so "page" also becomes
  // "page-1280x800.png".
  const std::string stem = path.ends_with(".png") ? path.substr(0, path.size() - 4) : path;
  return stem + "-" + std::to_string(size->width) + "x" + std::to_string(size->height) + ".png";
}

}  // namespace command_line

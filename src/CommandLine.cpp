/*
 * Turns the program's arguments into one of three results: options to start with, a text to print
 * (usage or version), or an error line with status 1. GLib's option parser first sorts the
 * arguments into local variables, and the strings it allocated then pass to owners that free them
 * on every way out. Only after that are the values checked and copied into the start options,
 * which reach the result once all checks have passed.
 */
#include "CommandLine.h"

#include "browser/GlibOwners.h"

#include <glib.h>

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
         "  --har-dir=目录                     把每个页面的网络日志写成此目录中的 HAR 文件"
         "（下一个页面开始时、程序结束时）\n";
}

// The value is a plain int so that one lookup serves both an enum (Popups) and a yes or no (1 or
// 0); the caller converts it back.
struct Choice {
  const char* word;
  int value;
};

// The value's meaning among `choices`, or the line that says it is none of them.
std::optional<int> Choose(const char* option, const std::string& value,
                          const std::vector<Choice>& choices, std::string& error) {
  // Collects the allowed words while searching, for the message if none matches: "show" and
  // "silent" become "show、silent". The comparison is exact, so "Show" is refused. `error` is
  // written only when nothing matched.
  std::string words;
  for (const Choice& choice : choices) {
    if (value == choice.word) return choice.value;
    words += (words.empty() ? "" : "、") + std::string(choice.word);
  }
  error = std::string(kProgram) + "：选项 " + option + " 的值无效：“" + value + "”（可选：" +
          words + "）\n";
  return std::nullopt;
}

// Frees the strings as well as the array that holds them, so each element must be its own GLib
// allocation or null.
struct StrvFree {
  void operator()(gchar** strv) const { g_strfreev(strv); }
};
struct ContextFree {
  void operator()(GOptionContext* context) const { g_option_context_free(context); }
};

// Takes the complete message, line break included, and leaves `start` unset.
Parsed Failed(std::string line) {
  Parsed parsed;
  parsed.status = 1;
  parsed.error = std::move(line);
  return parsed;
}

}  // namespace

// The first element of `args` must be the program's name, since GLib begins reading after it. A
// syntax error, such as an unknown option, comes before everything else, then help, then the
// version. The values of --popups and --script-errors are looked at only after these, so --help
// together with --popups=x still prints the usage.
Parsed Parse(const std::vector<std::string>& args, const std::string& version) {
  gboolean help = FALSE;
  gboolean show_version = FALSE;
  gboolean automation = FALSE;
  gchar* popups = nullptr;
  gchar* script_errors = nullptr;
  gchar** remaining = nullptr;
  gchar* har_dir = nullptr;
  // GLib reads entries up to one without a name, so the empty eighth element must stay last and
  // the array must grow with each new option. FILENAME keeps the directory's bytes as given, while
  // STRING values are converted to UTF-8.
  std::array<GOptionEntry, 8> entries{{
      {"help", 'h', 0, G_OPTION_ARG_NONE, &help, nullptr, nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &show_version, nullptr, nullptr},
      {"popups", 0, 0, G_OPTION_ARG_STRING, &popups, nullptr, nullptr},
      {"script-errors", 0, 0, G_OPTION_ARG_STRING, &script_errors, nullptr, nullptr},
      {"automation", 0, 0, G_OPTION_ARG_NONE, &automation, nullptr, nullptr},
      {"har-dir", 0, 0, G_OPTION_ARG_FILENAME, &har_dir, nullptr, nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_STRING_ARRAY, &remaining, nullptr, nullptr},
      {},
  }};
  const std::unique_ptr<GOptionContext, ContextFree> context(g_option_context_new(nullptr));
  // Its own --help, in the program's language; GLib's would also take --help-all and the like.
  g_option_context_set_help_enabled(context.get(), FALSE);
  g_option_context_add_main_entries(context.get(), entries.data(), nullptr);

  // parse_strv takes out of the vector what it parses, freeing it, and leaves the rest.
  const std::unique_ptr<gchar*, StrvFree> strv(g_new0(gchar*, args.size() + 1));
  for (std::size_t i = 0; i < args.size(); ++i) strv.get()[i] = g_strdup(args[i].c_str());
  // The parser gets a second pointer to the array, because it takes a pointer it may change;
  // `strv` goes on owning the array.
  gchar** parsed_strv = strv.get();
  browser::GErrorOwner error;
  const bool ok = g_option_context_parse_strv(context.get(), &parsed_strv, error.Out());
  // The owners take over before `ok` is looked at, so the early returns below free these strings
  // too. Options that were not given leave null pointers.
  const std::unique_ptr<gchar*, StrvFree> addresses(remaining);
  const browser::GText popups_text(popups);
  const browser::GText script_errors_text(script_errors);
  const browser::GText har_dir_text(har_dir);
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
  if (popups_text) {
    const auto chosen = Choose("--popups", popups_text.get(),
                               {{"block", static_cast<int>(Popups::Block)},
                                {"this-window", static_cast<int>(Popups::ThisWindow)},
                                {"window", static_cast<int>(Popups::Window)}},
                               line);
    // `line` has been filled by Choose at this point and already ends in a line break.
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
  if (har_dir_text) {
    // "--har-dir=" gives a text that is there but empty, which is different from leaving the
    // option out.
    if (!*har_dir_text) {
      return Failed(std::string(kProgram) + "：选项 --har-dir 需要一个目录\n");
    }
    start.har_dir = har_dir_text.get();
  }
  // GLib leaves the list null when no address was given and ends it with a null otherwise, so the
  // second element may be read once the first is known to exist. With "a b c" the message names
  // "b", the first one too many.
  if (addresses && addresses.get()[0]) {
    if (addresses.get()[1]) {
      return Failed(std::string(kProgram) + "：只能给出一个地址，多余的是：“" + addresses.get()[1] +
                    "”\n");
    }
    start.address = addresses.get()[0];
  }
  Parsed parsed;
  parsed.start = std::move(start);
  return parsed;
}

}  // namespace command_line

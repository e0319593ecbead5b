// The console log over the real engine: what a page's console and its script errors leave in
// the run's file and in the page's saved file, checked as JSON Lines against their schema.
#include "EngineFixture.h"
#include "support/ConsoleCheck.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

browser::WebKitBrowserFactory::Options WithConsoleFile(const std::filesystem::path& file) {
  auto options = BrowserLayerOptions("about:blank");
  options.console_log_file = file;
  return options;
}

class ConsoleLogEngine : public testing::Test {
 public:
  ~ConsoleLogEngine() override { std::filesystem::remove_all(folder); }

  browser::Browser& Browser() { return *hosted.browser; }

  void LoadAndWait(const std::string& path) {
    const int before = recorder.Count("DocumentComplete top");
    Browser().Navigate(server.Url(path));
    // A page of ten thousand messages loads slowly in a sanitized build on two cores.
    ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DocumentComplete top") > before; },
                              std::chrono::seconds(60)))
        << "no completion for " << path;
  }
  // The file's lines once it has `count` of them, with the server's origin cut out.
  test::ConsoleCheck WaitForLines(const std::filesystem::path& path, std::size_t count) {
    test::WaitFor(
        [&] {
          std::ifstream in(path);
          return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>(), '\n')) >=
                 count;
        },
        std::chrono::seconds(60));  // ten thousand lines through a sanitized build on two cores
    test::ConsoleCheck check = test::CheckConsole(path.string());
    const std::string origin = server.Url("");
    for (auto& line : check.lines) {
      for (auto at = line.find(origin); at != std::string::npos; at = line.find(origin)) {
        line.replace(at, origin.size(), "");
      }
    }
    return check;
  }
  std::string Save() {
    const std::string path = (folder / "saved.jsonl").string();
    std::optional<std::optional<std::string>> outcome;
    Browser().SaveConsoleLog(path,
                             [&](const std::optional<std::string>& error) { outcome = error; });
    EXPECT_TRUE(test::WaitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome.value_or("not done"), std::nullopt);
    return path;
  }

  // Made before the file's path is taken from it: tests that run at once have folders of their
  // own.
  static std::filesystem::path NewFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "keshie-console-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : "";
  }
  std::filesystem::path folder = NewFolder();
  std::filesystem::path file = folder / "run" / "logs" / "console.jsonl";
  test::TestServer server;
  browser::WebKitBrowserFactory factory{WithConsoleFile(file), ui::BrowserPrompts()};
  HostedBrowser hosted{factory.Create(nullptr)};
  test::EventRecorder recorder{*hosted.browser, server.Url("")};
};

TEST_F(ConsoleLogEngine, EveryLevelObjectsAndErrorsOfThePageAndItsFrame) {
  server.Page("/page",
              "<script>\n"
              "console.log('plain', 1);\n"
              "console.info('info');\n"
              "console.warn('warn');\n"
              "console.error('error');\n"
              "console.debug('debug');\n"
              "console.log({a: 1, b: [2, 'x']});\n"
              "</script>\n"
              "<iframe src='/frame'></iframe>\n"
              "<script>setTimeout(() => { throw new Error('top boom'); }, 0);</script>\n");
  server.Page("/frame",
              "<script>\nconsole.log('in frame');\nthrow new TypeError('frame boom');\n</script>");
  LoadAndWait("/page");
  const auto check = WaitForLines(file, 9);
  ASSERT_EQ(check.errors, "");
  // The engine gives a console call's first argument alone, as its string, and no column. A
  // message whose source is a frame's document is the frame's.
  EXPECT_EQ(check.lines,
            (Lines{
                "log | console | plain | /page | 2 | null | /page | null",
                "info | console | info | /page | 3 | null | /page | null",
                "warn | console | warn | /page | 4 | null | /page | null",
                "error | console | error | /page | 5 | null | /page | null",
                "debug | console | debug | /page | 6 | null | /page | null",
                "log | console | [object Object] | /page | 7 | null | /page | null",
                "error | error | Error: top boom | /page | 10 | null | /page | null",
                "log | console | in frame | /frame | 2 | null | /page | /frame",
                "error | error | TypeError: frame boom | /frame | 3 | null | /page | /frame",
            }));
  // The menu's save: the same lines, the shown page's.
  const auto saved = WaitForLines(Save(), 0);
  ASSERT_EQ(saved.errors, "");
  EXPECT_EQ(saved.lines, check.lines);
  EXPECT_EQ(Browser().ConsoleLogName().find("127.0.0.1-"), 0u) << Browser().ConsoleLogName();
  EXPECT_TRUE(Browser().ConsoleLogName().ends_with(".console.jsonl"));

  // The next page starts with none of its own; the file keeps the run's.
  LoadAndWait("/frame");
  const auto next = WaitForLines(file, 11);
  EXPECT_EQ(WaitForLines(Save(), 0).lines, Lines(next.lines.end() - 2, next.lines.end()));
}

// A frameset's frames and the frames inside them, at any depth: each message is its own
// frame's.
TEST_F(ConsoleLogEngine, MessagesOfAFramesetsFramesAndOfTheirFramesAreTheirs) {
  server.Page("/set",
              "<frameset cols='50%,50%'><frame src='/left'><frame src='/right'></frameset>");
  server.Page("/left", "<body><iframe src='/inner'></iframe></body>");
  server.Page("/inner", "<script>console.log('inner');</script>");
  server.Page("/right", "<script>console.log('right');</script>");
  LoadAndWait("/set");
  auto check = WaitForLines(file, 2);
  ASSERT_EQ(check.errors, "");
  std::sort(check.lines.begin(), check.lines.end());  // the frames load in either order
  EXPECT_EQ(check.lines, (Lines{
                             "log | console | inner | /inner | 1 | null | /set | /inner",
                             "log | console | right | /right | 1 | null | /set | /right",
                         }));
}

TEST_F(ConsoleLogEngine, APageKeepsTenThousandMessagesAndCountsTheRest) {
  server.Page("/many",
              "<script>for (let i = 0; i < 10005; ++i) console.log('line ' + i);</script>");
  server.Page("/after", "<script>console.warn('after');</script>");
  LoadAndWait("/many");
  const auto many = WaitForLines(file, 10000);
  ASSERT_EQ(many.errors, "");
  ASSERT_EQ(many.lines.size(), 10000u);
  EXPECT_EQ(many.lines.back(), "log | console | line 9999 | /many | 1 | null | /many | null");
  const auto saved = WaitForLines(Save(), 0);
  ASSERT_EQ(saved.lines.size(), 10001u);
  EXPECT_EQ(saved.lines.back(), "dropped 5");
  // The page's last line goes into the file when the next page begins.
  LoadAndWait("/after");
  const auto after = WaitForLines(file, 10002);
  ASSERT_EQ(after.errors, "");
  EXPECT_EQ(Lines(after.lines.end() - 2, after.lines.end()),
            (Lines{"dropped 5", "warn | console | after | /after | 1 | null | /after | null"}));
}

}  // namespace
}  // namespace enginetest

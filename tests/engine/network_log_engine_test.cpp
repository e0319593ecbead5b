// The network log over the real engine: what a page's requests leave in the saved HAR file,
// checked by the HAR 1.2 schema's validator, and the files written into a folder for them.
#include "EngineFixture.h"
#include "support/HarCheck.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

std::filesystem::path NewFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "keshie-har-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// The folder's logs: none while the writer has not made it yet, and not the hidden file that a
// log is written into before it takes its name.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code absent;
  for (const auto& entry : std::filesystem::directory_iterator(folder, absent)) {
    if (!entry.path().filename().string().starts_with(".")) files.push_back(entry);
  }
  std::ranges::sort(files);
  return files;
}

// Every number in the timings' text is either -1 or not negative.
bool MeasuredOrUnknown(const std::string& timings) {
  static const std::regex number(R"(:(-?[0-9.]+))");
  for (auto at = std::sregex_iterator(timings.begin(), timings.end(), number);
       at != std::sregex_iterator(); ++at) {
    const double value = std::stod((*at)[1]);
    if (value < 0 && value != -1) return false;
  }
  return true;
}

class NetworkLogEngine : public EngineTest {
 public:
  NetworkLogEngine() : folder(NewFolder()) {}
  ~NetworkLogEngine() override { std::filesystem::remove_all(folder); }

  // Saves the shown page's log and waits for it.
  std::string Save(bool bodies) {
    const std::string path = (folder / "saved.har").string();
    std::optional<std::optional<std::string>> outcome;
    Browser().SaveNetworkLog(path, bodies,
                             [&](const std::optional<std::string>& error) { outcome = error; });
    EXPECT_TRUE(test::WaitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome.value_or("not done"), std::nullopt);
    return path;
  }
  // The server's origin out of a line, for lines that read the same in every run.
  std::string Local(std::string line) const {
    const std::string origin = server.Url("");
    for (auto at = line.find(origin); at != std::string::npos; at = line.find(origin)) {
      line.replace(at, origin.size(), "");
    }
    return line;
  }

  std::filesystem::path folder;
};

TEST_F(NetworkLogEngine, HoldsEveryRequestOfThePageFromItsLoadOnUntilTheNextLoad) {
  test::ClosedPort closed;
  server.Redirect("/start", "/page");
  server.Page("/page",
              "<title>Net</title><iframe src=\"/frame\"></iframe><img src=\"/missing.png\">"
              "<img src=\"http://127.0.0.1:" +
                  std::to_string(closed.Port()) +
                  "/refused.png\">"
                  "<script>addEventListener('load', () => setTimeout(() => fetch('/late')"
                  ".then(r => r.text()).then(() => { document.title = 'done'; }), 0));</script>");
  server.Page("/frame", "<p>frame</p>");
  server.Handle("/late", [](const test::Request&) {
    test::Response response;
    response.content_type = "text/plain";
    response.body = "late!";
    response.headers = {{"X-Late", "yes"}};
    return response;
  });
  LoadAndWait("/start");
  ASSERT_TRUE(
      test::WaitFor([&] { return !Exec(Browser(), "if (document.title !== 'done') throw 0"); }));
  EXPECT_EQ(Browser().NetworkLogName().find("127.0.0.1-"), 0u) << Browser().NetworkLogName();

  const auto check =
      test::CheckHar(Save(false), {"creator.name", "browser.name", "pages.0.title"},
                     {"request.method", "request.url", "response.status", "response.statusText",
                      "response.redirectURL", "response._error"});
  ASSERT_EQ(check.errors, "");
  // The title as the page has it when the log is saved.
  EXPECT_EQ(check.log, "KeshIE | KeshIE | done");
  Lines entries;
  for (const auto& line : check.entries) entries.push_back(Local(line));
  // The refused one's error is the engine's words.
  for (auto& line : entries)
    line = std::regex_replace(line, std::regex(R"(refused\.png \| 0 \|  \|  \| .+)"),
                              "refused.png | 0 | (error)");
  std::ranges::sort(entries);
  EXPECT_EQ(entries, (Lines{
                         "GET | /frame | 200 | OK |  | (none)",
                         "GET | /late | 200 | OK |  | (none)",
                         "GET | /missing.png | 404 | Not Found |  | (none)",
                         "GET | /page | 200 | OK |  | (none)",
                         "GET | /start | 302 | Found | /page | (none)",
                         "GET | http://127.0.0.1:" + std::to_string(closed.Port()) +
                             "/refused.png | 0 | (error)",
                     }))
      << testing::PrintToString(check.entries);

  // Headers, sizes and timing of the exchanges that went through.
  const auto details = test::CheckHar(
      Save(false), {"pages.0.pageTimings.onContentLoad", "pages.0.pageTimings.onLoad"},
      {"request.url", "request.headers", "response.headers", "response.bodySize", "timings",
       "time"});
  ASSERT_EQ(details.errors, "");
  EXPECT_TRUE(std::regex_match(details.log, std::regex(R"([0-9.]+ \| [0-9.]+)"))) << details.log;
  bool late_seen = false, page_seen = false;
  for (const auto& line : details.entries) {
    EXPECT_TRUE(MeasuredOrUnknown(line.substr(line.find("{\"blocked\"")))) << line;
    if (Local(line).starts_with("/late |")) {
      late_seen = true;
      EXPECT_NE(line.find(R"({"name":"X-Late","value":"yes"})"), std::string::npos) << line;
      EXPECT_NE(line.find(R"("name":"User-Agent")"), std::string::npos) << line;
      EXPECT_NE(line.find("] | 5 | "), std::string::npos) << line;
    }
    if (Local(line).starts_with("/page |")) {
      page_seen = true;
      // Same origin: the page's timing gives the phases.
      EXPECT_TRUE(std::regex_search(line, std::regex(R"("wait":[0-9])"))) << line;
    }
  }
  EXPECT_TRUE(late_seen && page_seen);

  // The next top-level load begins a log of its own.
  server.Page("/next", "<title>Next</title>");
  LoadAndWait("/next");
  const auto next = test::CheckHar(Save(false), {}, {"request.url"});
  ASSERT_EQ(next.errors, "");
  EXPECT_EQ(next.entries, Lines{server.Url("/next")});
}

TEST_F(NetworkLogEngine, BodiesComeAsTextOrBase64) {
  // A 1×1 grey PNG.
  const std::string picture(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
      "\x00\x01\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c"
      "\x63\x60\x00\x00\x00\x02\x00\x01\x48\xaf\xa4\x71\x00\x00\x00\x00\x49\x45\x4e\x44\xae"
      "\x42\x60\x82",
      67);
  server.Page("/b", "<title>B</title><img src=\"/p.png\">");
  server.Page("/p.png", picture, "image/png");
  LoadAndWait("/b");
  const auto check = test::CheckHar(
      Save(true), {},
      {"request.url", "response.content.text", "response.content.encoding", "timings.wait"});
  ASSERT_EQ(check.errors, "");
  Lines entries;
  for (const auto& line : check.entries) entries.push_back(Local(line));
  std::ranges::sort(entries);
  for (auto& line : entries)
    line = std::regex_replace(line, std::regex(R"( \| [0-9.]+$)"), " | measured");
  EXPECT_EQ(entries, (Lines{"/b | <title>B</title><img src=\"/p.png\"> | (none) | measured",
                            "/p.png | "
                            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABSK"
                            "+kcQAAAABJRU5ErkJggg== | "
                            "base64 | measured"}));
}

TEST_F(NetworkLogEngine, BodiesAreAsTheyCameAndABodyTheEngineDoesNotHoldIsSaidToBeMissing) {
  const auto answer = [](unsigned status, std::string type, std::string body) {
    return [=](const test::Request&) {
      test::Response response;
      response.status = status;
      response.content_type = type;
      response.body = body;
      return response;
    };
  };
  const std::string json = "{\"a\":[1,2],\"b\":\"中\"}";
  server.Handle("/gone", answer(404, "text/html; charset=utf-8", "<p>不在这里</p>"));
  server.Handle("/missing.png", answer(404, "text/plain", "no picture"));
  server.Page("/empty.js", "", "application/javascript");
  server.Page("/one", std::string(1, '\0'), "application/octet-stream");
  server.Page("/data.json", json, "application/json");
  server.Page("/page",
              "<title>P</title><img src=\"/missing.png\"><script src=\"/empty.js\"></script>"
              "<script src=\"/one\"></script><iframe src=\"/gone\"></iframe>"
              "<script>fetch('/data.json').then(r => r.text()).then(() => { document.title = "
              "'done'; });</script>");
  LoadAndWait("/page");
  ASSERT_TRUE(
      test::WaitFor([&] { return !Exec(Browser(), "if (document.title !== 'done') throw 0"); }));
  const std::vector<std::string> fields = {"request.url", "response.content.text",
                                           "response.content.encoding", "comment"};
  const std::string missing =
      "(none) | (none) | 响应内容未保存：引擎未保留（脚本请求的响应、出错的子资源和框架的文档，"
      "引擎都不留）";
  const auto check = test::CheckHar(Save(true), {}, fields);
  ASSERT_EQ(check.errors, "");
  Lines entries;
  for (const auto& line : check.entries) {
    if (!Local(line).starts_with("/page |")) entries.push_back(Local(line));
  }
  std::ranges::sort(entries);
  // The engine gives one zero byte for what it does not hold and for an empty body; the sizes
  // tell them from a body of one zero byte.
  EXPECT_EQ(entries, (Lines{"/data.json | " + missing, "/empty.js |  | (none) | (none)",
                            "/gone | " + missing, "/missing.png | " + missing,
                            "/one | AA== | base64 | (none)"}));

  // A document's own body, whatever its status, is as it came.
  LoadAndWait("/gone");
  const auto gone = test::CheckHar(Save(true), {}, fields);
  ASSERT_EQ(gone.errors, "");
  EXPECT_EQ(gone.entries, Lines{server.Url("/gone") + " | <p>不在这里</p> | (none) | (none)"});
}

TEST_F(NetworkLogEngine, AFolderGetsAFileForEachPageAndAFailedWriteLosesNothingElse) {
  for (const char* path : {"/one", "/two", "/three"}) {
    server.Page(path, std::string("<title>") + path + "</title><img src=\"/pic.png\">");
  }
  server.Page("/pic.png", "x", "image/png");
  // A file stands where the folder is to be made, until the test takes it away.
  const auto missing = folder / "not-yet";
  std::ofstream(missing) << "in the way";
  auto options = BrowserLayerOptions("about:blank");
  options.network_log_folder = missing;
  browser::WebKitBrowserFactory writing(std::move(options), ui::BrowserPrompts());
  {
    HostedBrowser hosted_here{writing.Create(nullptr)};
    browser::Browser& view = *hosted_here.browser;
    Lines told;
    view.NetworkLogNotWritten.connect([&](const std::string& reason) { told.push_back(reason); });
    int completes = 0;
    view.DocumentComplete.connect([&](const browser::DispatchPtr& pDisp) {
      if (pDisp == view.Application()) ++completes;
    });
    const auto load = [&](const std::string& path) {
      const int before = completes;
      view.Navigate(server.Url(path));
      ASSERT_TRUE(test::WaitFor([&] { return completes > before; })) << path;
    };
    load("/one");
    // The folder cannot be made when /one goes: its file cannot be written, and that is told.
    load("/two");
    ASSERT_TRUE(test::WaitFor([&] { return !told.empty(); }));
    EXPECT_NE(told[0].find("not-yet"), std::string::npos) << told[0];
    std::filesystem::remove(missing);
    load("/three");
    ASSERT_TRUE(test::WaitFor([&] { return FilesIn(missing).size() == 1; }));
  }
  // The last page's file is written when the control goes.
  const auto files = FilesIn(missing);
  ASSERT_EQ(files.size(), 2u);
  Lines pages;
  for (const auto& file : files) {
    EXPECT_TRUE(std::regex_match(file.filename().string(),
                                 std::regex(R"(127\.0\.0\.1-\d{8}-\d{6}(-\d+)?\.har)")))
        << file;
    const auto check = test::CheckHar(file, {"pages.0.title"}, {"request.url"});
    EXPECT_EQ(check.errors, "") << file;
    pages.push_back(check.log + " " + std::to_string(check.entries.size()));
  }
  std::ranges::sort(pages);
  EXPECT_EQ(pages, (Lines{"/three 2", "/two 2"}));
}

}  // namespace
}  // namespace enginetest

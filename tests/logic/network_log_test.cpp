/*
 * Drives a network log through the events of page loads and checks both its entries and the HAR
 * text made from them. The fixture's helpers begin and end requests with fixed times, and its
 * check writes the log to a temporary folder and reads chosen fields back as lines. A ticket ties
 * the later events of a request to its entry, so a response or an end needs the ticket of its
 * start or its redirect. The remaining tests cover body limits, file names and the writing of
 * files.
 */
#include "browser/Error.h"
#include "browser/HarFile.h"
#include "browser/NetworkLog.h"
#include "support/HarCheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using browser::EntryTicket;
using browser::NetworkLog;
using browser::NetworkResponse;
using browser::ResourceTiming;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

const browser::HarMaker kMaker{"KeshIE", "1.0", "KeshIE", "1.0"};

// Each test gets a fresh log with one page already started, and a folder of its own that is
// removed afterwards.
class NetworkLogTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "keshie-har-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer, and
    // folder_ can be set only afterwards. If it fails, SetUp stops and GoogleTest skips the test's
    // body.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    log_.PageStarted("http://a.test/", wall_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A request whose ticket is never passed to End stays pending in the log.
  EntryTicket Start(const std::string& url, bool document = false) {
    return log_.RequestStarted("GET", url, {{"Accept", "*/*"}}, document, wall_, now_);
  }
  // Status 0 stands for a request that got no response: it ends without Responded, and its entry
  // keeps status 0. The end comes 5 ms after the start, which is the time of 5 in the expected
  // lines; the 12 is the body size seen there.
  void End(const EntryTicket& ticket, int status, std::optional<std::string> error = {}) {
    if (status) log_.Responded(ticket, {status, "Reason", "text/html", {{"Server", "t"}}, 12});
    log_.Ended(ticket, std::move(error), now_ + 5ms);
  }
  // Null bodies give a file without response contents. The same path is written again at each
  // call, so one test can check several sets of fields.
  test::HarCheck Check(const std::vector<browser::HarBody>* bodies,
                       const std::vector<std::string>& log_fields,
                       const std::vector<std::string>& entry_fields) {
    const std::string path = (folder_ / "log.har").string();
    browser::WriteHarFile(path, browser::HarText(log_, kMaker, bodies));
    return test::CheckHar(path, log_fields, entry_fields);
  }

  std::filesystem::path folder_;
  NetworkLog log_;
  // Both clocks are read once per test and every request starts at that instant, so durations are
  // exact differences such as 2 or 5 ms.
  NetworkLog::WallClock::time_point wall_ = NetworkLog::WallClock::now();
  NetworkLog::Clock::time_point now_ = NetworkLog::Clock::now();
};

TEST_F(NetworkLogTest, ThePageSExchangesAreAValidFileWithWhatIsUnknownAsMinusOne) {
  const auto page = Start("http://a.test/", true);
  // A redirect closes the first entry with the 302 after 2 ms and returns a new ticket for the
  // next address; what follows must use that one.
  const auto hop = log_.Redirected(page, {302, "Found", "", {{"Location", "/b"}}, 0}, "GET",
                                   "http://a.test/b?q=1&r=%E4%B8%AD", {}, wall_, now_ + 2ms);
  End(hop, 200);
  End(Start("http://a.test/missing"), 404);
  End(Start("http://other.test/picture.png"), 200);
  End(Start("http://127.0.0.1:9/refused"), 0, "Could not connect: Connection refused");
  // The ticket is dropped on purpose, so this entry has no end: its time is -1 and its comment
  // says that it was still pending.
  Start("http://a.test/pending");
  log_.PageTitled("A \"quoted\"\ttitle");
  log_.PageTimed(40.5, 80);

  ResourceTiming document;
  document.url = "http://a.test/b?q=1&r=%E4%B8%AD";
  // Found by this mark and its address. It gives dns 3 - 2 = 1 and wait 10 - 4 = 6, and its
  // duration of 30 replaces the 5 ms measured by End.
  document.document = true;
  document.duration = 30;
  document.fetch_start = 1;
  document.dns_start = 2, document.dns_end = 3;
  document.connect_start = 3, document.connect_end = 4;
  document.request_start = 4, document.response_start = 10, document.response_end = 12;
  document.transfer_size = 400, document.encoded_size = 100, document.decoded_size = 300;
  document.protocol = "http/1.1";
  ResourceTiming picture;  // cross-origin without Timing-Allow-Origin
  picture.url = "http://other.test/picture.png";
  picture.start = 20, picture.duration = 7;
  // Zero sizes here mean withheld, not empty: the entry keeps the 12 from its response and -1 for
  // the other sizes, and only the duration of 7 is taken.
  picture.transfer_size = 0, picture.encoded_size = 0, picture.decoded_size = 0;
  // The order differs from that of the requests, so a match by position would fail the test.
  log_.Timed({picture, document});

  const auto check = Check(nullptr, {"creator.name", "pages.0.title", "pages.0.pageTimings.onLoad"},
                           {"request.url", "response.status", "response.redirectURL",
                            "response.bodySize", "response.content.size", "response._transferSize",
                            "time", "timings.dns", "timings.wait", "timings.send", "comment"});
  ASSERT_EQ(check.errors, "");
  EXPECT_EQ(check.log, "KeshIE | A \"quoted\"\ttitle | 80");
  EXPECT_EQ(
      check.entries,
      (Lines{"http://a.test/ | 302 | http://a.test/b?q=1&r=%E4%B8%AD | 0 | -1 | -1 | 2 | -1 | "
             "-1 | -1 | (none)",
             "http://a.test/b?q=1&r=%E4%B8%AD | 200 |  | 100 | 300 | 400 | 30 | 1 | 6 | -1 | "
             "(none)",
             "http://a.test/missing | 404 |  | 12 | -1 | -1 | 5 | -1 | -1 | -1 | (none)",
             "http://other.test/picture.png | 200 |  | 12 | -1 | -1 | 7 | -1 | -1 | -1 | (none)",
             "http://127.0.0.1:9/refused | 0 |  | -1 | -1 | -1 | 5 | -1 | -1 | -1 | "
             "请求失败：Could not connect: Connection refused",
             "http://a.test/pending | 0 |  | -1 | -1 | -1 | -1 | -1 | -1 | -1 | "
             "记录时请求尚未结束"}));
  // The query is decoded, %E4%B8%AD becoming one character, while the request's URL keeps its
  // escapes. The error stands bare in _error but with a prefix in the comment.
  const auto query = Check(nullptr, {}, {"request.queryString", "response._error"});
  EXPECT_EQ(query.entries[1], R"([{"name":"q","value":"1"},{"name":"r","value":"中"}] | (none))");
  EXPECT_EQ(query.entries[4], "[] | Could not connect: Connection refused");
}

TEST_F(NetworkLogTest, ThePageGoesByTheAddressItCommitsAndItsDocumentGetsTheDocumentSTiming) {
  // The engine may give the last page's address at the start, and not say which resource is
  // the document's.
  log_.PageStarted("about:blank", wall_);
  // Not marked as the document, yet the page takes this first request's address in place of
  // about:blank.
  const auto first = Start("http://a.test/old");
  EXPECT_EQ(log_.Page().url, "http://a.test/old");
  const auto hop = log_.Redirected(first, {301, "Moved Permanently", "", {}, -1}, "GET",
                                   "http://a.test/new", {}, wall_, now_);
  End(hop, 200);
  End(Start("http://a.test/new"), 200);  // the same address again, later
  log_.PageCommitted("http://a.test/new");
  EXPECT_EQ(log_.Page().url, "http://a.test/new");
  // No address is set, so the timing can only go to the entry the log holds to be the document's.
  // That is entry 1, where the redirect led, with a wait of 2 - 0 = 2; entry 2 has the same
  // address but must stay at -1.
  ResourceTiming document;
  document.document = true;
  document.duration = 9;
  document.request_start = 0, document.response_start = 2, document.response_end = 3;
  log_.Timed({document});
  EXPECT_EQ(log_.Entries()[1].phases.wait, 2);
  EXPECT_EQ(log_.Entries()[2].phases.wait, -1);
  EXPECT_EQ(browser::HarFileName(log_.Page().url, wall_).find("a.test-"), 0u);
}

TEST_F(NetworkLogTest, KeepsTheFirstEntriesAndCountsTheRestUntilTheNextPage) {
  // Kept open until the log is full, to show that a kept entry can still be ended then.
  const auto first = Start("http://a.test/", true);
  // With the limit at 5000 this makes 5002 requests, 5003 with the first: the last one kept is
  // poll?4999, and 3 are left out. Those 3 are ended too, which must not touch the kept entries.
  for (std::size_t i = 1; i < NetworkLog::kEntriesKept + 3; ++i) {
    End(Start("http://a.test/poll?" + std::to_string(i)), 200);
  }
  End(first, 200);
  EXPECT_EQ(log_.Entries().size(), NetworkLog::kEntriesKept);
  EXPECT_EQ(log_.Entries().back().url, "http://a.test/poll?4999");
  EXPECT_EQ(log_.LeftOut(), 3u);
  const auto check = Check(nullptr, {"comment"}, {});
  ASSERT_EQ(check.errors, "");
  EXPECT_EQ(check.log, "另有 3 个请求未记录：每页最多记录 5000 个，记录的是最先的");

  // The next page starts empty, and what the last one's requests do later goes nowhere.
  log_.PageStarted("http://b.test/", wall_);
  // A ticket of the page before. Its end must not fall on the new page's entry, although both are
  // the first of their page.
  End(first, 500);
  End(Start("http://b.test/"), 200);
  ASSERT_EQ(log_.Entries().size(), 1u);
  EXPECT_EQ(log_.Entries()[0].url, "http://b.test/");
  EXPECT_EQ(log_.LeftOut(), 0u);
}

TEST_F(NetworkLogTest, BodiesAreTextOrBase64UpToTheFileSLimit) {
  // A body is its bytes, or nothing and the reason why; the reason goes into the entry's comment.
  struct BodyCase {
    const char* mime_type;
    browser::HarBody body;
    const char* expected;  // text | encoding | comment
  };
  // Leaves 30 bytes of the limit. The HTML takes 10, the PNG bytes 5 and the invalid UTF-8 2,
  // counted before base64, hence the 13 below. The body of 14 is left out, but the 4 after it
  // still fit: one refusal does not end the saving.
  const std::string big(browser::kHarBodyBytes - 30, 'x');
  const std::vector<BodyCase> cases = {
      {"text/plain", {big, ""}, "(big) | (none) | (none)"},
      {"text/html", {"<p>中</p>", ""}, "<p>中</p> | (none) | (none)"},
      {"image/png", {std::string("\x89PNG\0", 5), ""}, "iVBORwA= | base64 | (none)"},
      {"text/plain", {std::string("\xff\xfe", 2), ""}, "//4= | base64 | (none)"},
      {"text/plain", {std::nullopt, "引擎未保留"}, "(none) | (none) | 响应内容未保存：引擎未保留"},
      // 13 bytes of room are left.
      {"text/plain",
       {"12345678901234", ""},
       "(none) | (none) | 响应内容未保存：文件中的响应内容已达 10 MB（此项 14 字节）"},
      {"text/plain", {"1234", ""}, "1234 | (none) | (none)"},
  };
  std::vector<browser::HarBody> bodies;
  for (const BodyCase& body_case : cases) {
    const auto ticket = Start("http://a.test/");
    log_.Responded(ticket, {200, "OK", body_case.mime_type, {}, -1});
    log_.Ended(ticket, {}, now_);
    // Bodies are matched to entries by place, so exactly one is added for each request, in the
    // same order.
    bodies.push_back(body_case.body);
  }
  const auto check =
      Check(&bodies, {}, {"response.content.text", "response.content.encoding", "comment"});
  ASSERT_EQ(check.errors, "");
  ASSERT_EQ(check.entries.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string entry = check.entries[i];
    // Shortens the huge text to a mark, so that the table and a failure's message stay readable.
    if (entry.starts_with(big)) entry = "(big)" + entry.substr(big.size());
    EXPECT_EQ(entry, cases[i].expected) << "case " << i;
  }
}

TEST(HarFileName, IsTheHostAndTheLocalStartTime) {
  // The name uses local time, so the zone is fixed first, and tzset makes the C library take it
  // up. The setting stays for the rest of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  const auto when = NetworkLog::WallClock::from_time_t(1797569705);  // 2026-12-18 04:55:05 UTC
  // The port is dropped, and an IPv6 host loses its brackets and has its colons turned into
  // underscores, so [::1] gives __1. An address without a host becomes "page".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://www.example.com:8080/a?b", "www.example.com-20261218-045505.har"},
      {"http://127.0.0.1:45678/", "127.0.0.1-20261218-045505.har"},
      {"http://[::1]:80/", "__1-20261218-045505.har"},
      {"file:///tmp/page.html", "page-20261218-045505.har"},
      {"not an address", "page-20261218-045505.har"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(browser::HarFileName(url, when), name) << url;
}

TEST_F(NetworkLogTest, NewFilesNeverReplaceEachOtherAndAFailedWriteIsAnError) {
  const auto first = browser::WriteNewHarFile(folder_, "a-1.har", "one");
  // The taken name gets a number before its extension, and the first file keeps its text.
  const auto second = browser::WriteNewHarFile(folder_, "a-1.har", "two");
  EXPECT_EQ(first.filename(), "a-1.har");
  EXPECT_EQ(second.filename(), "a-1-2.har");
  std::ifstream kept(first);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "one");
  // A folder not there yet is made; one that a file stands in for cannot be.
  EXPECT_EQ(browser::WriteNewHarFile(folder_ / "new" / "logs", "a.har", "x"),
            folder_ / "new" / "logs" / "a.har");
  EXPECT_THROW(browser::WriteNewHarFile(first / "logs", "a.har", "x"), browser::Error);
  // Nothing of the writing is left beside them, and they are any user's to read.
  Lines names;
  // Looks at the top level only, so the folder made above counts once as "new", and a leftover
  // temporary file would show up as an extra name.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  EXPECT_EQ(names, (Lines{"a-1-2.har", "a-1.har", "new"}));
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // files must be 0644, with 077 they must be 0600.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(second).permissions()), 0644 & ~mask);
  // Unlike WriteNewHarFile, this writes to the very path given and replaces what is there, with
  // the same permissions.
  browser::WriteHarFile(first, "replaced");
  EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(first).permissions()), 0644 & ~mask);
  // New files cannot be made in /proc, even by root, so this write fails for any user.
  EXPECT_THROW(browser::WriteHarFile("/proc/no-such.har", "x"), browser::Error);
}

}  // namespace

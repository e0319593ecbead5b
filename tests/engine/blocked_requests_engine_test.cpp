// Blocked requests over the real engine: what a page sees of a request that matches a pattern
// (its element's error event, never a request at the server), what the page report and the
// saved network log say of it, a blocked document's error page, and who is held to the
// patterns: every visible control from the run's first load on, never a hidden one.
#include "EngineFixture.h"
#include "support/HarCheck.h"
#include "support/Png.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using browser::LoadReport;
using browser::NetworkConditions;
using namespace std::chrono_literals;

// A page that puts in its title what became of a picture, another picture and a script.
constexpr const char* kPage =
    "<head><script>function seen(what) { document.title += what + ','; }</script></head>"
    "<body><img src='a.png' onload=\"seen('a-loaded')\" onerror=\"seen('a-failed')\">"
    "<img src='kept.img' onload=\"seen('kept-loaded')\" onerror=\"seen('kept-failed')\">"
    "<script src='lib.js' onerror=\"seen('lib-failed')\"></script></body>";

// The patterns after enough others that match nothing for the engine to take longer over their
// rules than a load takes to begin (about a second here): what is asked for meanwhile must wait.
NetworkConditions SlowToCompile(std::vector<std::string> patterns) {
  NetworkConditions conditions;
  for (int i = 0; i < 2000; ++i) {
    conditions.blocked.push_back("*://h" + std::to_string(i) + ".example/*.js?*");
  }
  conditions.blocked.insert(conditions.blocked.end(), patterns.begin(), patterns.end());
  return conditions;
}

NetworkConditions Blocking(std::vector<std::string> patterns) {
  NetworkConditions conditions;
  conditions.blocked = std::move(patterns);
  return conditions;
}

std::string BodyOf(browser::Browser& target) {
  auto document = target.Document();
  if (!document || !document->AsHtmlDocument()) return {};
  auto body = document->AsHtmlDocument()->Body();
  return body ? body->InnerHtml() : std::string();
}

class BlockedRequests : public EngineTest {
 public:
  // The page at `folder` (a path ending in '/') of `at`.
  static void ServePage(test::TestServer& at, const std::string& folder) {
    at.Page(folder + "page", kPage);
    at.Page(folder + "a.png", test::TinyPng(), "image/png");
    at.Page(folder + "kept.img", test::TinyPng(), "image/png");
    at.Page(folder + "lib.js", "seen('lib-ran');", "text/javascript");
  }

  BlockedRequests() { ServePage(server, "/"); }
  ~BlockedRequests() override {
    if (!har_folder.empty()) std::filesystem::remove_all(har_folder);
  }

  // Opens the address and waits for its top-level completion.
  void Open(browser::Browser& target, test::EventRecorder& events, const std::string& url) {
    const int before = events.Count("DocumentComplete top");
    target.Navigate(url);
    // Long enough for the rules slow to compile under the sanitizers, which the load waits for.
    ASSERT_TRUE(test::WaitFor([&] { return events.Count("DocumentComplete top") > before; }, 60s))
        << url << "\n"
        << test::Lines(events.Events());
    Flush(target);
  }

  // Waits until the page's title tells what became of its three resources, and gives it. Read
  // in the page itself: an error event may come after the document's report of its load.
  std::string Outcomes(browser::Browser& target) {
    std::string outcomes;
    const bool told = test::WaitFor([&] {
      const auto thrown = Exec(target, "throw new Error('[' + document.title + ']')");
      const std::string title = thrown.value_or("");
      outcomes.clear();
      int told = 0;
      for (const char* word :
           {"a-loaded", "a-failed", "kept-loaded", "kept-failed", "lib-ran", "lib-failed"}) {
        if (title.find(word) == std::string::npos) continue;
        outcomes += (outcomes.empty() ? "" : " ") + std::string(word);
        ++told;
      }
      return told == 3;
    });
    EXPECT_TRUE(told) << outcomes;
    return outcomes;
  }

  // Saves the shown page's network log and gives each entry's address, status and error.
  std::vector<std::string> SavedEntries(const std::string& origin) {
    if (har_folder.empty()) {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "keshie-blocked-XXXXXX").string();
      if (mkdtemp(pattern.data())) har_folder = pattern;
    }
    const std::string path = (har_folder / "saved.har").string();
    std::optional<std::optional<std::string>> outcome;
    Browser().SaveNetworkLog(path, false,
                             [&](const std::optional<std::string>& error) { outcome = error; });
    EXPECT_TRUE(test::WaitFor([&] { return outcome.has_value(); }));
    const test::HarCheck har =
        test::CheckHar(path, {}, {"request.url", "response.status", "response._error"});
    EXPECT_EQ(har.errors, "");
    std::vector<std::string> entries;
    for (std::string entry : har.entries) {
      if (entry.starts_with(origin)) entry.erase(0, origin.size());
      entries.push_back(entry);
    }
    std::ranges::sort(entries);
    return entries;
  }

  std::filesystem::path har_folder;
};

TEST_F(BlockedRequests, APictureAndAScriptFailForThePageTheReportAndTheLog) {
  Browser().SetNetworkConditions(Blocking({"*.png", "*/lib.js"}));
  Open(Browser(), recorder, server.Url("/page"));
  EXPECT_EQ(Outcomes(Browser()), "a-failed kept-loaded lib-failed");
  EXPECT_EQ(server.Requests("/a.png"), 0);
  EXPECT_EQ(server.Requests("/lib.js"), 0);

  ASSERT_TRUE(test::WaitFor([&] {
    const LoadReport report = Browser().Report();
    return report.asked == 4 && report.loaded + report.failed == report.asked;
  })) << Browser().Report().asked;
  const LoadReport report = Browser().Report();
  EXPECT_EQ(report.loaded, 2);
  std::vector<browser::FailedResource> failures = report.failures;
  std::ranges::sort(failures, {}, &browser::FailedResource::url);
  EXPECT_EQ(failures, (std::vector<browser::FailedResource>{{server.Url("/a.png"), "已拦截"},
                                                            {server.Url("/lib.js"), "已拦截"}}));

  EXPECT_EQ(SavedEntries(server.Url("")),
            (std::vector<std::string>{"/a.png | 0 | blocked", "/kept.img | 200 | (none)",
                                      "/lib.js | 0 | blocked", "/page | 200 | (none)"}));
}

// The engine tells of a block at a redirect as the failure of the request redirected.
TEST_F(BlockedRequests, ARedirectToABlockedAddressFailsAsOneRequest) {
  server.Redirect("/moved", "/kept.img");
  server.Page("/moving",
              "<title>M</title><img src='/moved' onerror=\"document.title = 'failed'\">");
  Browser().SetNetworkConditions(Blocking({"*/kept.img"}));
  Open(Browser(), recorder, server.Url("/moving"));
  ASSERT_TRUE(test::WaitFor([&] {
    const LoadReport report = Browser().Report();
    return report.asked >= 2 && report.loaded + report.failed == report.asked;
  }));
  Flush(Browser());
  test::DrainEvents();
  const LoadReport report = Browser().Report();
  EXPECT_EQ(report.asked, 2);
  EXPECT_EQ(report.failures,
            (std::vector<browser::FailedResource>{{server.Url("/moved"), "已拦截"}}));
  EXPECT_EQ(server.Requests("/kept.img"), 0);
  EXPECT_EQ(SavedEntries(server.Url("")),
            (std::vector<std::string>{"/moved | 0 | blocked", "/moving | 200 | (none)"}));
}

TEST_F(BlockedRequests, ABlockedFrameFailsAndThePageCompletes) {
  server.Page("/framed", "<title>F</title><iframe src='/frame'></iframe><iframe src='/open'>");
  server.Page("/frame", "<title>blocked</title>");
  server.Page("/open", "<title>open</title>");
  Browser().SetNetworkConditions(Blocking({"*/frame"}));
  Open(Browser(), recorder, server.Url("/framed"));
  EXPECT_EQ(recorder.Count("DocumentComplete top"), 1) << test::Lines(recorder.Events());
  ASSERT_TRUE(test::WaitFor([&] { return Browser().Report().failed == 1; }));
  EXPECT_EQ(Browser().Report().failures,
            (std::vector<browser::FailedResource>{{server.Url("/frame"), "已拦截"}}));
  EXPECT_EQ(server.Requests("/frame"), 0);
  EXPECT_EQ(server.Requests("/open"), 1);
}

TEST_F(BlockedRequests, ABlockedDocumentShowsTheErrorPageWithItsReason) {
  Browser().SetNetworkConditions(SlowToCompile({"*/page"}));
  const std::string url = server.Url("/page");
  Open(Browser(), recorder, url);
  EXPECT_EQ(recorder.Events(),
            (std::vector<std::string>{"BeforeNavigate2 /page", "DownloadBegin", "DownloadComplete",
                                      "DocumentComplete top"}));
  const std::string body = BodyOf(Browser());
  EXPECT_NE(body.find("已拦截"), std::string::npos) << body;
  EXPECT_NE(body.find(url), std::string::npos) << body;
  EXPECT_EQ(server.Requests("/page"), 0);
  const LoadReport report = Browser().Report();
  EXPECT_EQ(report.error, "已拦截");
  EXPECT_EQ(report.failures, (std::vector<browser::FailedResource>{{url, "已拦截"}}));
  EXPECT_EQ(report.asked, 1);
  EXPECT_EQ(SavedEntries(server.Url("")), (std::vector<std::string>{"/page | 0 | blocked"}));
}

TEST_F(BlockedRequests, AnHttpsRequestIsBlockedByItsPath) {
  test::TestServer https(test::TestServer::Scheme::Https);
  ServePage(https, "/");
  https.Page("/page",
             "<head><script>function seen(what) { document.title += what + ','; }</script></head>"
             "<img src='/secret/a.png' onload=\"seen('a-loaded')\" onerror=\"seen('a-failed')\">"
             "<img src='/kept.img' onload=\"seen('kept-loaded')\" onerror=\"seen('kept-failed')\">"
             "<script src='/lib.js' onerror=\"seen('lib-failed')\"></script>");
  https.Page("/secret/a.png", test::TinyPng(), "image/png");
  https.Page("/secret/page", "<title>secret</title>");
  // The tests' certificate, accepted for the run on the error page.
  Open(Browser(), recorder, https.Url("/page"));
  ASSERT_EQ(Exec(Browser(), "document.getElementById('continue').click()"), std::nullopt);
  EXPECT_EQ(Outcomes(Browser()), "a-loaded kept-loaded lib-ran");
  const int asked = https.Requests("/secret/a.png");

  Browser().SetNetworkConditions(Blocking({"https://*/secret/*"}));
  Open(Browser(), recorder, https.Url("/page"));
  EXPECT_EQ(Outcomes(Browser()), "a-failed kept-loaded lib-ran");
  EXPECT_EQ(https.Requests("/secret/a.png"), asked);
  Open(Browser(), recorder, https.Url("/secret/page"));
  EXPECT_NE(BodyOf(Browser()).find("已拦截"), std::string::npos) << BodyOf(Browser());
  EXPECT_EQ(https.Requests("/secret/page"), 0);
}

TEST_F(BlockedRequests, HoldFromTheRunsFirstLoadOn) {
  auto options = BrowserLayerOptions("about:blank");
  options.network = SlowToCompile({"*.png"});
  browser::WebKitBrowserFactory run{std::move(options), ui::BrowserPrompts()};
  HostedBrowser first{run.Create(nullptr)};
  test::EventRecorder events(*first.browser, "");
  // Asked for at once, before the engine has compiled the rules.
  Open(*first.browser, events, server.Url("/page"));
  EXPECT_EQ(Outcomes(*first.browser), "a-failed kept-loaded lib-ran");
  EXPECT_EQ(server.Requests("/a.png"), 0);

  // A hidden control has the real network.
  auto hidden = run.CreateHidden(first.browser.get());
  hidden->SetNetworkConditions(Blocking({"*.img"}));
  test::EventRecorder hidden_events(*hidden, "");
  Open(*hidden, hidden_events, server.Url("/page"));
  EXPECT_EQ(Outcomes(*hidden), "a-loaded kept-loaded lib-ran");
  EXPECT_EQ(server.Requests("/a.png"), 1);

  // Nor did its call change the layer's patterns.
  HostedBrowser second{run.Create(nullptr)};
  test::EventRecorder second_events(*second.browser, "");
  Open(*second.browser, second_events, server.Url("/page"));
  EXPECT_EQ(Outcomes(*second.browser), "a-failed kept-loaded lib-ran");
}

// The layer's own window for a page's window.open has no control of ours, and is held all the
// same, to the patterns of the moment. Its title tells what became of its page's resources.
TEST_F(BlockedRequests, HoldInTheWindowsPagesOpen) {
  const auto popup_titled = [](const std::string& outcome) {
    return test::WaitFor([&] {
      for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible() && window->get_title().find(outcome) != std::string::npos &&
            window->get_title().find("lib-ran") != std::string::npos) {
          return true;
        }
      }
      return false;
    });
  };
  server.Page("/opener", "<title>O</title><script>var w = window.open('/page');</script>");
  Open(Browser(), recorder, server.Url("/opener"));
  ASSERT_TRUE(popup_titled("a-loaded")) << "the pop-up's page did not load";
  Browser().SetNetworkConditions(Blocking({"*.png"}));
  test::DrainEvents();
  ASSERT_EQ(Exec(Browser(), "w.location.reload()"), std::nullopt);
  EXPECT_TRUE(popup_titled("a-failed"));
  EXPECT_EQ(server.Requests("/a.png"), 1);
  ASSERT_EQ(Exec(Browser(), "w.close()"), std::nullopt);
}

TEST_F(BlockedRequests, NoPatternsLetEveryRequestThroughAgain) {
  Browser().SetNetworkConditions(Blocking({"*.png"}));
  Open(Browser(), recorder, server.Url("/page"));
  EXPECT_EQ(Outcomes(Browser()), "a-failed kept-loaded lib-ran");
  // Another list holds from the next load; an empty one lets everything through.
  Browser().SetNetworkConditions(Blocking({"*.img"}));
  Open(Browser(), recorder, server.Url("/page"));
  EXPECT_EQ(Outcomes(Browser()), "a-loaded kept-failed lib-ran");
  Browser().SetNetworkConditions({});
  Open(Browser(), recorder, server.Url("/page"));
  EXPECT_EQ(Outcomes(Browser()), "a-loaded kept-loaded lib-ran");
  EXPECT_EQ(server.Requests("/kept.img"), 2);
}

}  // namespace
}  // namespace enginetest

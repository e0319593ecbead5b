// A failed top-level load shows the layer's own error page: the reason in the program's words,
// the address, and "重试"; a bad certificate its problems and facts, and a way on for this run
// only. The control's events stay those of a failed load: one top-level completion, with the
// address that failed.
#include "EngineFixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace enginetest {
namespace {

// The fixture certificate's (tests/fixtures/tls/test-server.crt), as `openssl x509
// -fingerprint -sha256` gives it.
constexpr const char* kFingerprint =
    "3E:06:22:68:4C:67:D6:9E:8C:4D:81:3C:7F:74:81:CD:5D:5E:BD:DA:77:6C:BB:A2:BA:A5:16:0D:24:61:"
    "08:33";

// Gives an empty string when there is no document, when the document is not HTML and when it has
// no body, so it cannot tell these from an empty page. A check that some text is absent therefore
// passes on all of them and needs a check beside it for text that is present.
std::string BodyOf(browser::Browser& browser) {
  auto document = browser.Document();
  if (!document || !document->AsHtmlDocument()) return {};
  auto body = document->AsHtmlDocument()->Body();
  return body ? body->InnerHtml() : std::string();
}

// The address is expected in full, so this list fits recorders built with an empty second
// argument; the fixture's own recorder reports "/flaky" without the host.
std::vector<std::string> FailedLoadEvents(const std::string& url) {
  return {"BeforeNavigate2 " + url, "DownloadBegin", "DownloadComplete", "DocumentComplete top"};
}

class ErrorPages : public EngineTest {
 public:
  // Opens the address and waits for the top-level completion and anything raised after it.
  void OpenAndWait(browser::Browser& target, test::EventRecorder& events, const std::string& url) {
    // Counted before the navigation, so that completions of earlier loads do not end the wait:
    // with one already recorded, it waits for the second.
    const int before = events.Count("DocumentComplete top");
    target.Navigate(url);
    // A fatal failure here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(test::WaitFor([&] { return events.Count("DocumentComplete top") > before; }, 40s))
        << test::Lines(events.Events());
    // Without this, a surplus completion could arrive after the caller has counted the events.
    Flush(target);
  }
  // The id is pasted into a quoted script string, so it must not contain a single quote.
  void Click(browser::Browser& target, const std::string& id) {
    ASSERT_EQ(Exec(target, "document.getElementById('" + id + "').click()"), std::nullopt);
  }

  test::ClosedPort closed;
};

struct FailureCase {
  const char* name;
  // A function rather than a string, because the cases are built before any fixture exists and the
  // addresses come from the fixture's members.
  std::function<std::string(ErrorPages&)> url;
  const char* words;
  bool exact_events;  // a redirect loop raises a navigation for some of its redirects only
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class FailureReasons : public ErrorPages, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureReasons, ShowTheProgramsErrorPageWithTheEventsOfAFailedLoad) {
  // The two paths redirect to each other, so the load can never reach a page.
  server.Redirect("/loop1", "/loop2");
  server.Redirect("/loop2", "/loop1");
  test::TestServer https(test::TestServer::Scheme::Https);
  https.Page("/", "<title>T</title>secret");
  const FailureCase& c = GetParam();
  // The secure server is local to this test and out of reach of the case's function, which returns
  // the marker "https" instead. For other cases the function is called twice and must give the
  // same address both times.
  const std::string url = c.url(*this) == "https" ? https.Url("/") : c.url(*this);
  test::EventRecorder events(Browser(), "");

  OpenAndWait(Browser(), events, url);

  if (c.exact_events) {
    EXPECT_EQ(events.Events(), FailedLoadEvents(url));
  }
  // For the redirect loop, whose event list is not compared, this is the only check on the events.
  EXPECT_EQ(events.Count("DocumentComplete top"), 1) << test::Lines(events.Events());
  auto html = Browser().Document()->AsHtmlDocument();
  ASSERT_TRUE(html);
  if (c.exact_events) {
    EXPECT_EQ(html->Url(), url);
  }
  EXPECT_EQ(html->Title(), "无法访问此网页");
  const std::string body = BodyOf(Browser());
  EXPECT_NE(body.find(c.words), std::string::npos) << body;
  EXPECT_NE(body.find(">重试<"), std::string::npos) << body;
  // Only the secure server serves this word, so the check matters for the certificate case: the
  // page behind the bad certificate must not show.
  EXPECT_EQ(body.find("secret"), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(
    EngineTest, FailureReasons,
    testing::Values(FailureCase{"ConnectionRefused",
                                [](ErrorPages& t) { return t.closed.Url("/x"); },
                                "服务器拒绝了连接", true},
                    FailureCase{"HostNotFound",
                                [](ErrorPages&) { return std::string("http://nohost.invalid/"); },
                                "找不到服务器", true},
                    FailureCase{"TooManyRedirects",
                                [](ErrorPages& t) { return t.server.Url("/loop1"); },
                                "重定向次数过多", false},
                    FailureCase{"BlockedPort",
                                [](ErrorPages&) { return std::string("http://127.0.0.1:25/mail"); },
                                "此端口禁止访问", true},
                    FailureCase{"Certificate", [](ErrorPages&) { return std::string("https"); },
                                "此网站的安全证书有问题", true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

struct RetryCase {
  const char* name;
  std::function<void(ErrorPages&)> retry;
};

void PrintTo(const RetryCase& c, std::ostream* out) {
  *out << c.name;
}

class Retries : public ErrorPages, public testing::WithParamInterface<RetryCase> {};

TEST_P(Retries, LoadTheAddressThatFailedAgain) {
  bool broken = true;
  // The handler holds the flag by reference, so clearing it below changes the answer to the next
  // request: first a redirect to itself, then a real page.
  server.Handle("/flaky", [&](const test::Request&) {
    test::Response response;
    if (broken) {
      response.status = 302;
      response.headers.emplace_back("Location", server.Url("/flaky"));
    } else {
      response.body = "<title>F</title>mended";
    }
    return response;
  });
  OpenAndWait(Browser(), recorder, server.Url("/flaky"));
  ASSERT_NE(BodyOf(Browser()).find("重定向次数过多"), std::string::npos);

  broken = false;
  // Has to come before the retry: the failed load's completion is still recorded and would end the
  // wait below at once.
  recorder.Clear();
  GetParam().retry(*this);
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Has("DocumentComplete top"); }))
      << test::Lines(recorder.Events());
  // The navigation must name the address that failed, and nothing of the error page itself may
  // appear among the events.
  EXPECT_EQ(recorder.Events(),
            (std::vector<std::string>{"BeforeNavigate2 /flaky", "DownloadBegin", "DownloadComplete",
                                      "DocumentComplete top"}));
  EXPECT_EQ(BodyOf(Browser()), "mended");
}

INSTANTIATE_TEST_SUITE_P(
    EngineTest, Retries,
    testing::Values(RetryCase{"ByTheButton", [](ErrorPages& t) { t.Click(t.Browser(), "retry"); }},
                    RetryCase{"ByRefresh", [](ErrorPages& t) { t.Browser().Refresh(); }}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

TEST_F(ErrorPages, ABadCertificateIsAcceptedForThisRunOnlyAndOnlyByTheUser) {
  test::TestServer https(test::TestServer::Scheme::Https);
  https.Page("/", "<title>T</title>secret");
  const std::string url = https.Url("/");
  test::EventRecorder events(Browser(), "");
  OpenAndWait(Browser(), events, url);
  const std::string body = BodyOf(Browser());
  for (const char* shown : {"颁发者不受信任", "证书不属于此主机名", "CN=localhost", "KeshIE tests",
                            "2126-11-23", kFingerprint, ">继续访问（仅本次运行）<"}) {
    EXPECT_NE(body.find(shown), std::string::npos) << shown << " in\n" << body;
  }

  // A page cannot press the button for the user: the address it needs holds the page's token.
  ASSERT_EQ(Exec(Browser(), "location.href = 'keshie-error:continue?t=0123456789abcdef'"),
            std::nullopt);
  // Lets the forged address take effect, if it can, before the events are cleared. The click that
  // follows needs the error page, with its button, to be still in place.
  Flush(Browser());
  events.Clear();
  Click(Browser(), "continue");
  ASSERT_TRUE(test::WaitFor([&] { return events.Has("DocumentComplete top"); }))
      << test::Lines(events.Events());
  // This load succeeds, yet the same list applies: a failed load and a completed one raise the
  // same events.
  EXPECT_EQ(events.Events(), FailedLoadEvents(url));
  EXPECT_EQ(BodyOf(Browser()), "secret");

  // The hidden browser shares the engine, which would now let it through: it takes none.
  auto hidden = factory.Create(&Browser());
  // Set before the navigation, so that the whole load runs unattended.
  hidden->SetAttended(false);
  test::EventRecorder hidden_events(*hidden, "");
  OpenAndWait(*hidden, hidden_events, url);
  EXPECT_EQ(hidden_events.Count("DocumentComplete top"), 1) << test::Lines(hidden_events.Events());
  const std::string hidden_body = BodyOf(*hidden);
  EXPECT_EQ(hidden_body.find("secret"), std::string::npos) << hidden_body;
  // Also keeps the check above from passing merely because the body is empty.
  EXPECT_NE(hidden_body.find("此网站的安全证书有问题"), std::string::npos) << hidden_body;
  EXPECT_EQ(hidden_body.find("继续访问"), std::string::npos) << hidden_body;

  // The next run knows nothing of it.
  browser::WebKitBrowserFactory next_run{BrowserLayerOptions("about:blank"), ui::BrowserPrompts()};
  // Declared after its factory, so it is destroyed first.
  HostedBrowser next{next_run.Create(nullptr)};
  test::EventRecorder next_events(*next.browser, "");
  OpenAndWait(*next.browser, next_events, url);
  EXPECT_NE(BodyOf(*next.browser).find(kFingerprint), std::string::npos);
}

}  // namespace
}  // namespace enginetest

// The network conditions over the real engine, from the run's first request: a slower link
// for the visible browsers together, no network at all, and the hidden browser on the real
// network whatever the visible ones have.
#include "EngineFixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace enginetest {
namespace {

using Clock = std::chrono::steady_clock;

browser::NetworkConditions Throttled(int latency_ms, int down_kbits, int up_kbits) {
  browser::NetworkConditions conditions;
  conditions.throttle = browser::Throttle{latency_ms, down_kbits, up_kbits};
  return conditions;
}

browser::NetworkConditions Offline(bool offline = true) {
  browser::NetworkConditions conditions;
  conditions.offline = offline;
  return conditions;
}

using test::PageValue;

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

class NetworkEngine : public testing::Test {
 public:
  NetworkEngine() {
    server.Handle("/bytes", [](const test::Request& request) {
      test::Response response;
      response.content_type = "text/plain";
      // Text that the view shows: bytes of any value would make it a download.
      response.body =
          std::string(std::stoull(request.query.substr(request.query.find('=') + 1)), 'x');
      return response;
    });
    server.Handle("/upload", [](const test::Request&) {
      test::Response response;
      response.content_type = "text/plain";
      response.body = "ok";
      return response;
    });
    server.Page("/", "<!doctype html><title>P</title><p>page</p>");
  }

  // A factory whose browsers start with the conditions, and a visible browser of it.
  void Start(const browser::NetworkConditions& conditions) {
    auto options = BrowserLayerOptions("about:blank");
    options.network = conditions;
    factory = std::make_unique<browser::WebKitBrowserFactory>(options, ui::BrowserPrompts());
    hosted = std::make_unique<HostedBrowser>(factory->Create(nullptr));
    recorder = std::make_unique<test::EventRecorder>(*hosted->browser, "");
  }
  browser::Browser& Visible() { return *hosted->browser; }
  std::unique_ptr<browser::Browser> Hidden() {
    auto hidden = factory->CreateHidden(&Visible());
    hidden->SetAttended(false);
    return hidden;
  }

  // Opens the address and waits for the top-level completion; how long that took.
  Clock::duration Open(browser::Browser& target, const std::string& url) {
    test::EventRecorder events(target, "");
    const auto start = Clock::now();
    target.Navigate(url);
    EXPECT_TRUE(test::WaitFor([&] { return events.Has("DocumentComplete top"); }, 30s))
        << url << "\n"
        << test::Lines(events.Events()) << "\nfixture's:\n"
        << test::Lines(recorder->Events());
    return Clock::now() - start;
  }
  // Waits for the page's expression to give something other than "" and "undefined".
  std::string Awaited(browser::Browser& target, const std::string& expression) {
    std::string value;
    EXPECT_TRUE(test::WaitFor(
        [&] {
          value = PageValue(target, expression);
          return !value.empty() && value != "undefined";
        },
        30s))
        << expression;
    return value;
  }
  std::string Body(browser::Browser& target) {
    return PageValue(target, "document.body ? document.body.innerText : ''");
  }

  test::TestServer server;
  std::unique_ptr<browser::WebKitBrowserFactory> factory;
  std::unique_ptr<HostedBrowser> hosted;
  std::unique_ptr<test::EventRecorder> recorder;
};

TEST_F(NetworkEngine, OneLinkAtTheDownRateFromTheFirstRequest) {
  Start(Throttled(0, 800, 0));  // 100 kB/s
  // 270 kB: 2.7 s, the first page of the run, by its own timing (the view's first load also
  // waits for its web process to start).
  Open(Visible(), server.Url("/bytes?n=270000"));
  EXPECT_NEAR(std::stod(Awaited(Visible(),
                                "(e => e.responseEnd - e.requestStart)("
                                "performance.getEntriesByType('navigation')[0])")),
              2700, 270);

  Open(Visible(), server.Url("/"));
  const std::string fetch =
      "(n) => fetch('/bytes?n=100000&' + n, {cache: 'no-store'}).then((r) => r.arrayBuffer())";
  PageValue(Visible(), "(window.one = undefined, window.fetchOne = " + fetch +
                           ", t = performance.now(), fetchOne(1).then(() => "
                           "window.one = performance.now() - t), 1)");
  const double one = std::stod(Awaited(Visible(), "window.one"));
  PageValue(
      Visible(),
      "(window.two = undefined, t2 = performance.now(), Promise.all([fetchOne(2), fetchOne(3)])"
      ".then(() => window.two = performance.now() - t2), 1)");
  const double two = std::stod(Awaited(Visible(), "window.two"));
  EXPECT_NEAR(one, 1000, 150);
  // Two at once share the link: each gets half of it.
  EXPECT_NEAR(two / one, 2.0, 0.3) << one << " ms for one, " << two << " ms for two";

  // The hidden browser's requests never wait for the link: 270 kB, 2.7 s on it, timed in the
  // page by a fetch (a view in no window may commit a document late; see the disabled test).
  auto hidden = Hidden();
  Open(*hidden, server.Url("/"));
  PageValue(*hidden,
            "(window.took = undefined, t = performance.now(),"
            " fetch('/bytes?n=270001', {cache: 'no-store'}).then((r) => r.arrayBuffer())"
            ".then(() => window.took = performance.now() - t), 1)");
  EXPECT_LT(std::stod(Awaited(*hidden, "window.took")), 1500);
}

TEST_F(NetworkEngine, TheLatencyComesBeforeTheFirstByte) {
  Start(Throttled(300, 0, 0));
  const std::string first_byte = "performance.getEntriesByType('navigation')[0].responseStart";
  Open(Visible(), server.Url("/"));
  EXPECT_GE(std::stod(Awaited(Visible(), first_byte)), 300);
  // With no condition left the link is the real network's at once.
  Visible().SetNetworkConditions(Offline(false));
  Open(Visible(), server.Url("/?direct"));
  EXPECT_LT(std::stod(Awaited(Visible(), first_byte)), 300);
  EXPECT_LT(Open(Visible(), server.Url("/bytes?n=270002")), 1500ms);
  auto hidden = Hidden();
  Open(*hidden, server.Url("/"));
  EXPECT_LT(std::stod(Awaited(*hidden, first_byte)), 300);
}

TEST_F(NetworkEngine, AnUploadKeepsToTheUpRate) {
  Start(Throttled(0, 0, 400));  // 50 kB/s up
  // The run's first request a form's upload: its body comes whole through the proxy's login.
  Visible().LoadHtml("<!doctype html><form method=post enctype=text/plain action='" +
                         server.Url("/upload") + "'><textarea name=a>" + std::string(50000, 'x') +
                         "</textarea></form><script>document.forms[0].submit()</script>",
                     "");
  ASSERT_TRUE(test::WaitFor([&] { return Body(Visible()) == "ok"; }, 30s))
      << test::Lines(recorder->Events());
  PageValue(Visible(),
            "(t = performance.now(), fetch('/upload', {method: 'POST', body: 'x'.repeat(50000)})"
            ".then((r) => r.text()).then((text) => window.up = text + ' ' + "
            "(performance.now() - t), (e) => window.up = 'error ' + e), 1)");
  const std::string up = Awaited(Visible(), "window.up");
  ASSERT_EQ(up.substr(0, 3), "ok ") << up;
  EXPECT_NEAR(std::stod(up.substr(3)), 1000, 200) << up;
}

TEST_F(NetworkEngine, HttpsPassesThroughAThrottledTunnel) {
  test::TestServer https(test::TestServer::Scheme::Https);
  https.Handle("/bytes", [](const test::Request&) {
    test::Response response;
    response.content_type = "text/plain";
    response.body = std::string(100000, 's');
    return response;
  });
  Start(Throttled(0, 800, 0));
  // The tests' own certificate, accepted for the run on the error page.
  Open(Visible(), https.Url("/bytes"));
  ASSERT_NE(Body(Visible()).find("继续访问"), std::string::npos) << Body(Visible());
  test::EventRecorder events(Visible(), "");
  const auto start = Clock::now();
  PageValue(Visible(), "document.getElementById('continue').click()");
  ASSERT_TRUE(test::WaitFor([&] { return events.Has("DocumentComplete top"); }, 30s));
  // 100 kB at 100 kB/s, whatever TLS adds.
  EXPECT_NEAR(Seconds(Clock::now() - start), 1.0, 0.25);
  EXPECT_EQ(Body(Visible()), std::string(100000, 's').substr(0, Body(Visible()).size()));
  EXPECT_GE(Body(Visible()).size(), 100000u);
}

TEST_F(NetworkEngine, AWebSocketOpensThroughTheLink) {
  server.EchoWebSocket("/echo");
  Start(Throttled(300, 0, 0));
  Open(Visible(), server.Url("/"));
  const std::string url = "ws" + server.Url("/echo").substr(4);
  PageValue(Visible(), "(window.echo = undefined, t = performance.now(), s = new WebSocket('" +
                           url +
                           "'), s.onopen = () => { window.opened = performance.now() - t; "
                           "s.send('hello'); }, s.onmessage = (e) => window.echo = e.data + ' ' + "
                           "window.opened, s.onerror = s.onclose = (e) => window.echo = "
                           "window.echo || 'failed ' + e.type, 1)");
  const std::string echo = Awaited(Visible(), "window.echo");
  ASSERT_EQ(echo.substr(0, 6), "hello ") << echo;
  // The opening waits the link's latency, as a request does.
  EXPECT_GE(std::stod(echo.substr(6)), 300) << echo;
}

TEST_F(NetworkEngine, OfflineNoRequestLeavesAndThePageKnows) {
  Start(Offline());
  Open(Visible(), server.Url("/"));
  EXPECT_EQ(server.Requests("/"), 0);
  const std::string body = Body(Visible());
  EXPECT_NE(body.find("已离线"), std::string::npos) << body;
  EXPECT_EQ(PageValue(Visible(), "navigator.onLine"), "false");

  auto hidden = Hidden();
  Open(*hidden, server.Url("/"));
  EXPECT_EQ(server.Requests("/"), 1);
  EXPECT_EQ(Body(*hidden), "page");
  EXPECT_EQ(PageValue(*hidden, "navigator.onLine"), "true");
  // The visible browser is still offline.
  Open(Visible(), server.Url("/"));
  EXPECT_EQ(server.Requests("/"), 1);
}

TEST_F(NetworkEngine, GoingOfflineAndBackWhileShownFiresTheEvents) {
  Start(Offline(false));
  server.Page("/events",
              "<!doctype html><title>E</title><iframe src='/'></iframe><script>"
              "window.seen = [];"
              "for (const name of ['offline', 'online']) addEventListener(name, () => "
              "seen.push(name + ':' + navigator.onLine));"
              "</script>");
  Open(Visible(), server.Url("/events"));
  const std::string fetched =
      "fetch('/?' + Math.random()).then(() => 'fetched', () => 'failed').then((r) => window.got = "
      "r)";
  const std::string frame_online = "frames[0].navigator.onLine";

  auto hidden = Hidden();
  Visible().SetNetworkConditions(Offline());
  Open(*hidden, server.Url("/"));
  EXPECT_EQ(Body(*hidden), "page");
  EXPECT_EQ(Awaited(Visible(), "seen.join()"), "offline:false");
  EXPECT_EQ(PageValue(Visible(), frame_online), "false");
  PageValue(Visible(), "(window.got = undefined, " + fetched + ", 1)");
  EXPECT_EQ(Awaited(Visible(), "window.got"), "failed");

  Visible().SetNetworkConditions(Offline(false));
  EXPECT_TRUE(test::WaitFor([&] {
    return PageValue(Visible(), "seen.join()") == "offline:false,online:true";
  })) << PageValue(Visible(), "seen.join()");
  EXPECT_EQ(PageValue(Visible(), frame_online), "true");
  PageValue(Visible(), "(window.got = undefined, " + fetched + ", 1)");
  EXPECT_EQ(Awaited(Visible(), "window.got"), "fetched");
}

// A load that waits for the link to take its new settings is dropped when a later step of the
// same browser (a page that needs no network, which goes at once) or a stop comes before the
// link has them: it would undo what came after it. A second browser's load, held behind the
// same switch and run after the first's, tells when the switch has landed.
TEST_F(NetworkEngine, AHeldLoadGivesWayToAStepAskedAfterIt) {
  const std::pair<const char*, std::function<void(browser::Browser&)>> cases[] = {
      {"a blank page", [](browser::Browser& b) { b.Navigate("about:blank"); }},
      {"a stop", [](browser::Browser& b) { b.Stop(); }},
  };
  server.Page("/held", "<!doctype html><title>H</title><p>held</p>");
  server.Page("/marker", "<!doctype html><title>M</title><p>marker</p>");
  for (const auto& [what, after] : cases) {
    SCOPED_TRACE(what);
    // A run of its own: the link starts out of the path.
    recorder.reset();
    hosted.reset();
    Start({});
    HostedBrowser other(factory->Create(nullptr));
    Open(Visible(), "about:blank");
    Open(*other.browser, "about:blank");
    const int held_before = server.Requests("/held");
    test::EventRecorder events(Visible(), "");
    // The switch is on its way to the network process until a later turn of the main loop.
    Visible().SetNetworkConditions(Throttled(0, 100000, 0));
    Visible().Navigate(server.Url("/held"));
    after(Visible());
    Open(*other.browser, server.Url("/marker"));
    EXPECT_EQ(server.Requests("/held"), held_before);
    EXPECT_FALSE(events.Has("BeforeNavigate2 " + server.Url("/held")))
        << test::Lines(events.Events());
    EXPECT_EQ(PageValue(Visible(), "location.href"), "about:blank");
  }
}

// A page still on its way through the throttled link when the throttle goes off loads on the
// real network: the network process ends every request it has under way when it takes new
// proxy settings, so the link keeps the proxy, passing everything on, until the views are idle.
TEST_F(NetworkEngine, APageLoadingWhenTheThrottleGoesOffStillLoads) {
  server.Page("/loading", "<!doctype html><title>L</title><p>loading</p>");
  Start(Throttled(300, 0, 0));
  Open(Visible(), server.Url("/"));
  test::EventRecorder events(Visible(), "");
  Visible().Navigate(server.Url("/loading"));
  ASSERT_TRUE(test::WaitFor([&] { return events.Has("DownloadBegin"); }, 30s));
  // On its way: the request waits out the latency in the proxy.
  ASSERT_EQ(server.Requests("/loading"), 0);
  Visible().SetNetworkConditions(Offline(false));
  ASSERT_TRUE(test::WaitFor([&] { return events.Has("DocumentComplete top"); }, 30s));
  EXPECT_EQ(Body(Visible()), "loading");
}

// In no window of the program's, and with no condition set, the hidden browser's pages still
// load in time. Off for now: about one run in ten the second load never completes, although the
// server has sent the whole page (a view in a shown window never stalls so).
TEST_F(NetworkEngine, DISABLED_TheHiddenBrowserLoadsOutOfAnyWindow) {
  Start(browser::NetworkConditions{});
  auto hidden = Hidden();
  Open(*hidden, server.Url("/"));
  EXPECT_LT(Open(*hidden, server.Url("/bytes?n=270001")), 1500ms);
}

}  // namespace
}  // namespace enginetest

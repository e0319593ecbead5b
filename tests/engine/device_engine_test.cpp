// What a tester sets for a page, over the real engine: the viewport held at a size in windows
// smaller and larger than it, the user agent, the colour scheme switched live, the languages,
// and the time zone given at start; the hidden browser keeps the defaults.
#include "WindowFixture.h"
#include "probe/AddressProbe.h"
#include "support/Png.h"
#include "support/ScriptWait.h"

#include <glib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace enginetest {
namespace {

using test::PageValue;

class DeviceEngine : public WindowTest {
 public:
  // Records each request's user agent and languages by path.
  void ServeRecorded(const std::string& path) {
    server.Handle(path, [this, path](const test::Request& request) {
      asked[path].push_back(request);
      test::Response response;
      response.body = Html("记录", "<p>recorded</p>");
      return response;
    });
  }
  std::string Value(const std::string& expression) { return PageValue(*Window().IE, expression); }
  bool ValueBecomes(const std::string& expression, const std::string& expected) {
    return test::WaitFor([&] { return Value(expression) == expected; }, 10s);
  }
  void Emulate(const std::function<void(emulation::Settings&)>& change) {
    emulation::Settings settings = Window().Emulation();
    change(settings);
    Window().ApplyEmulation(settings);
  }

  // The engine gives the network process new languages on its own time, after the page's
  // process has them: the page's own requests tell when they reach the server.
  bool ServerHears(const std::function<bool(const std::string&)>& languages) {
    return test::WaitFor([&] {
      const auto before = asked["/probe"].size();
      Value("(fetch('/probe', {cache: 'no-store'}), 1)");
      return test::WaitFor([&] { return asked["/probe"].size() > before; }, 5s) &&
             languages(asked["/probe"].back().accept_language);
    });
  }

  std::map<std::string, std::vector<test::Request>> asked;
};

TEST_F(DeviceEngine, TheViewportIsExactlyTheSizeInWindowsSmallerAndLargerThanIt) {
  Open();
  ASSERT_TRUE(GoAndWait("/normal"));
  std::vector<emulation::Size> sizes = emulation::ViewportPresets();
  sizes.push_back({555, 333});
  for (const auto& [window_width, window_height] : {std::pair{800, 600}, std::pair{2000, 1500}}) {
    Window().unmaximize();
    Window().resize(window_width, window_height);
    for (const auto size : sizes) {
      Emulate([&](emulation::Settings& settings) { settings.viewport = size; });
      const std::string expected = std::to_string(size.width) + "x" + std::to_string(size.height);
      EXPECT_TRUE(ValueBecomes("innerWidth + 'x' + innerHeight", expected))
          << "window " << window_width << "x" << window_height << ": " << expected << " gave "
          << Value("innerWidth + 'x' + innerHeight");
    }
  }
  // Following the window again, the page takes the view area's width.
  Emulate([](emulation::Settings& settings) { settings.viewport.reset(); });
  EXPECT_TRUE(test::WaitFor([&] {
    return Value("innerWidth") == std::to_string(Window().IE->Widget().get_allocated_width());
  }));
  EXPECT_GT(Window().IE->Widget().get_allocated_width(), 1000);
  ExpectStillWorking();
}

TEST_F(DeviceEngine, ASizeFromTheStartHoldsAndTheWholePagePictureIsThatWide) {
  server.Page("/tall", Html("长页", "<div style=\"height:3000px\">tall</div>"));
  Open(false);
  // As the command line gives it: before the view's first load has ended.
  Emulate([](emulation::Settings& settings) { settings.viewport = emulation::Size{390, 844}; });
  int ended = 0;
  Window().IE->ProcessTerminated.connect([&](browser::Browser::PageEnd) { ++ended; });
  ASSERT_TRUE(GoAndWait("/tall"));
  ASSERT_TRUE(ValueBecomes("innerWidth + 'x' + innerHeight", "390x844"));
  EXPECT_EQ(ended, 0);
  const std::string path = std::filesystem::path(g_get_tmp_dir()) /
                           ("keshie-device-" + std::to_string(getpid()) + ".png");
  std::optional<std::optional<std::string>> outcome;
  Window().IE->SavePagePicture(path,
                               [&](const std::optional<std::string>& error) { outcome = error; });
  ASSERT_TRUE(test::WaitFor([&] { return outcome.has_value(); }, 30s));
  EXPECT_EQ(*outcome, std::nullopt);
  const auto [width, height] = test::PngSize(path);
  EXPECT_EQ(width, 390u);
  EXPECT_GT(height, 3000u);
  std::filesystem::remove(path);
}

TEST_F(DeviceEngine, TheUserAgentReachesThePageAndTheServer) {
  Open();
  ServeRecorded("/ua");
  ASSERT_TRUE(GoAndWait("/ua"));
  const std::string engine_own = Value("navigator.userAgent");
  ASSERT_FALSE(engine_own.empty());
  ASSERT_EQ(asked["/ua"].size(), 1u);
  EXPECT_EQ(asked["/ua"][0].user_agent, engine_own);

  const std::string iphone = emulation::UserAgentPresets()[3].value;
  Emulate([&](emulation::Settings& settings) { settings.user_agent = iphone; });
  // From the next load on: the bar's 刷新 is that load.
  Window().DeviceBar.Reload.clicked();
  ASSERT_TRUE(test::WaitFor([&] { return asked["/ua"].size() == 2; }));
  ASSERT_TRUE(Completed());
  EXPECT_EQ(asked["/ua"][1].user_agent, iphone);
  EXPECT_TRUE(ValueBecomes("navigator.userAgent", iphone));

  // Back to the engine's own.
  Emulate([](emulation::Settings& settings) { settings.user_agent.clear(); });
  ASSERT_TRUE(GoAndWait("/ua"));
  ASSERT_EQ(asked["/ua"].size(), 3u);
  EXPECT_EQ(asked["/ua"][2].user_agent, engine_own);
}

TEST_F(DeviceEngine, TheAddressProbeAsksWithTheEnginesOwnUserAgent) {
  const std::string service(address_probe::kPrimaryPath);
  ServeRecorded(service);
  ServeRecorded("/ua");
  Open(false);
  // Before the probe's first request, as the command line sets it.
  Emulate([](emulation::Settings& s) { s.user_agent = emulation::UserAgentPresets()[4].value; });
  ASSERT_TRUE(test::WaitFor([&] { return TF_WebTestAccess::IpStage(Window()) == 0; }, 30s));
  ASSERT_EQ(asked[service].size(), 1u);
  Emulate([](emulation::Settings& s) { s.user_agent.clear(); });
  ASSERT_TRUE(GoAndWait("/ua"));
  ASSERT_EQ(asked["/ua"].size(), 1u);
  EXPECT_EQ(asked[service][0].user_agent, asked["/ua"][0].user_agent);
}

TEST_F(DeviceEngine, TheColourSchemeSwitchesLiveOnAPageThatListens) {
  Open();
  server.Page("/scheme", Html("配色", R"(<script>
    window.changes = 0;
    matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => ++changes);
  </script>)"));
  ASSERT_TRUE(GoAndWait("/scheme"));
  const std::string query = "matchMedia('(prefers-color-scheme: dark)').matches + ',' + changes";
  ASSERT_EQ(Value(query), "false,0");
  const int loads = server.Requests("/scheme");
  Emulate([](emulation::Settings& s) { s.color_scheme = emulation::ColorScheme::Dark; });
  EXPECT_TRUE(ValueBecomes(query, "true,1")) << Value(query);
  Emulate([](emulation::Settings& s) { s.color_scheme = emulation::ColorScheme::Light; });
  EXPECT_TRUE(ValueBecomes(query, "false,2")) << Value(query);
  Emulate([](emulation::Settings& s) { s.color_scheme = emulation::ColorScheme::Dark; });
  EXPECT_TRUE(ValueBecomes(query, "true,3")) << Value(query);
  // The desktop's again: light here.
  Emulate([](emulation::Settings& s) { s.color_scheme = emulation::ColorScheme::System; });
  EXPECT_TRUE(ValueBecomes(query, "false,4")) << Value(query);
  // Without a reload.
  EXPECT_EQ(server.Requests("/scheme"), loads);
}

TEST_F(DeviceEngine, TheLanguagesReachThePageAndTheServer) {
  Open();
  ServeRecorded("/lang");
  ServeRecorded("/probe");
  ASSERT_TRUE(GoAndWait("/lang"));
  const std::string desktop = Value("navigator.language");
  ASSERT_FALSE(desktop.empty());
  Emulate([](emulation::Settings& s) { s.languages = {"ja-JP", "de-DE"}; });
  ASSERT_TRUE(ServerHears([](const std::string& header) { return header.starts_with("ja-JP"); }));
  ASSERT_TRUE(GoAndWait("/lang"));
  // The engine tells pages only the first.
  EXPECT_EQ(Value("navigator.language + '|' + navigator.languages.join(',')"), "ja-JP|ja-JP");
  ASSERT_EQ(asked["/lang"].size(), 2u);
  const std::string header = asked["/lang"][1].accept_language;
  EXPECT_EQ(header.rfind("ja-JP", 0), 0u) << header;
  EXPECT_NE(header.find("de-DE"), std::string::npos) << header;
  // The desktop's again; once any is set, the engine says en-US for the C locale.
  Emulate([](emulation::Settings& s) { s.languages.clear(); });
  ASSERT_TRUE(ServerHears(
      [](const std::string& header) { return header.find("ja-JP") == std::string::npos; }));
  ASSERT_TRUE(GoAndWait("/lang"));
  EXPECT_EQ(Value("navigator.language"), desktop == "C" ? "en-US" : desktop);
  ASSERT_EQ(asked["/lang"].size(), 3u);
  EXPECT_EQ(asked["/lang"][2].accept_language.find("ja-JP"), std::string::npos);
}

// A factory given a time zone at start, as the command line gives it.
class TimeZoneEngine : public testing::Test {
 public:
  static browser::WebKitBrowserFactory::Options Options() {
    auto options = BrowserLayerOptions("about:blank");
    options.time_zone = "Asia/Tokyo";
    return options;
  }
  std::string ZoneOf(browser::Browser& target) {
    target.Navigate(server.Url("/zone"));
    if (!test::WaitFor([&] {
          auto document = target.Document();
          return document && document->AsHtmlDocument() &&
                 document->AsHtmlDocument()->Url() == server.Url("/zone");
        })) {
      return "(not loaded)";
    }
    return PageValue(target, "Intl.DateTimeFormat().resolvedOptions().timeZone + ',' + " +
                                 std::string("new Date(0).getTimezoneOffset()"));
  }

  test::TestServer server;
  browser::WebKitBrowserFactory factory{Options(), ui::BrowserPrompts()};
};

TEST_F(TimeZoneEngine, TheTimeZoneReachesIntlInTheVisibleBrowserOnly) {
  server.Page("/zone", Html("时区", "<p>zone</p>"));
  auto visible = factory.Create(nullptr);
  auto hidden = factory.CreateHidden(visible.get());
  hidden->SetAttended(false);
  EXPECT_EQ(ZoneOf(*visible), "Asia/Tokyo,-540");
  const std::string desktop = ZoneOf(*hidden);
  EXPECT_NE(desktop.find(','), std::string::npos) << desktop;
  EXPECT_NE(desktop, "Asia/Tokyo,-540");
}

}  // namespace
}  // namespace enginetest

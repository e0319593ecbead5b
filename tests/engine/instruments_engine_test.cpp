// A tester's instruments over the real engine: the reload past the cache, and the web
// inspector docked below the page.
#include "EngineFixture.h"

#include <string>
#include <vector>

namespace enginetest {
namespace {

class Instruments : public EngineTest {
 public:
  // A number that the page works out: thrown, it comes back in the engine's message.
  int PageNumber(const std::string& expression) {
    const auto error = Exec(Browser(), "throw String(" + expression + ")");
    if (!error) return -1;
    const auto digits = error->find_last_not_of("0123456789");
    return digits + 1 < error->size() ? std::stoi(error->substr(digits + 1)) : -1;
  }
  bool Reload(void (browser::Browser::*reload)()) {
    const int before = recorder.Count("DocumentComplete top");
    (Browser().*reload)();
    return test::WaitFor([&] { return recorder.Count("DocumentComplete top") > before; });
  }
};

TEST_F(Instruments, ARefreshPastTheCacheAsksTheServersAnew) {
  std::vector<test::Request> requests;
  server.Handle("/page", [&](const test::Request& request) {
    requests.push_back(request);
    test::Response response;
    response.body = "<title>P</title><img src=\"/pic.png\">";
    return response;
  });
  server.Handle("/pic.png", [&](const test::Request& request) {
    requests.push_back(request);
    test::Response response;
    response.content_type = "image/png";
    response.body = "not really a picture";
    response.headers = {{"Cache-Control", "max-age=3600"}, {"ETag", "\"v1\""}};
    return response;
  });
  LoadAndWait("/page");
  requests.clear();
  ASSERT_TRUE(Reload(&browser::Browser::Refresh));
  for (const auto& request : requests) {
    EXPECT_EQ(request.cache_control.find("no-cache"), std::string::npos) << request.path;
  }
  requests.clear();
  ASSERT_TRUE(Reload(&browser::Browser::RefreshBypassingCache));
  ASSERT_TRUE(test::WaitFor([&] { return requests.size() >= 2; }));
  for (const auto& request : requests) {
    EXPECT_NE(request.cache_control.find("no-cache"), std::string::npos) << request.path;
    EXPECT_FALSE(request.conditional) << request.path;
  }
}

TEST_F(Instruments, TheInspectorDocksBelowThePageAndClosingGivesTheHeightBack) {
  server.Page("/h", "<title>H</title>");
  LoadAndWait("/h");
  const int full = PageNumber("innerHeight");
  ASSERT_GT(full, 100);

  Browser().ShowInspector(true);
  ASSERT_TRUE(test::WaitFor([&] { return Browser().InspectorShown(); }, 30s));
  EXPECT_TRUE(test::WaitFor(
      [&] {
        const int height = PageNumber("innerHeight");
        return height > 0 && height < full;
      },
      30s))
      << "the page kept its height: the inspector is not docked below it";

  Browser().ShowInspector(false);
  EXPECT_TRUE(test::WaitFor([&] { return !Browser().InspectorShown(); }));
  EXPECT_TRUE(test::WaitFor([&] { return PageNumber("innerHeight") == full; }));

  // Nobody is before the hidden browser: it has no inspector to show.
  auto hidden = factory.Create(&Browser());
  hidden->SetAttended(false);
  hidden->ShowInspector(true);
  test::DrainEvents();
  EXPECT_FALSE(hidden->InspectorShown());
}

}  // namespace
}  // namespace enginetest

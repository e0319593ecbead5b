// Pages behind HTTP authentication over the real engine: the control asks for the login in the
// program's own box (here recorded and answered by the test), whatever Silent says; a cancel
// shows the server's own answer, a refused login asks again, and a control that shows no boxes
// never asks.
#include "EngineFixture.h"
#include "WindowFixture.h"
#include "probe/AddressProbe.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace enginetest {
namespace {

constexpr const char* kRealm = "测试 <b>区</b> \"q\"";
constexpr const char* kUser = "张三";
constexpr const char* kPassword = "秘 密:1";
const std::string kInside = "<p>inside</p>";
const std::string kRefused = "<p>refused by the server</p>";

// The files under `base` that hold any of the texts.
std::vector<std::string> FilesHolding(const std::filesystem::path& base,
                                      const std::vector<std::string>& texts) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(base, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::ifstream file(it->path(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file), {}};
    for (const auto& text : texts) {
      if (content.find(text) != std::string::npos) found.push_back(it->path().string());
    }
  }
  return found;
}

class Login : public EngineTest {
 protected:
  Login() {
    server.Protect("/locked", kRealm, kUser, kPassword, Html("锁住", kInside),
                   Html("未授权", kRefused));
    server.Page("/open", Html("开放", "<p>open</p>"));
  }

  std::string Body() { return Body(Browser()); }
  std::string Title() { return Title(Browser()); }
  static std::string Body(browser::Browser& from) {
    return from.Document()->AsHtmlDocument()->Body()->InnerHtml();
  }
  static std::string Title(browser::Browser& from) {
    return from.Document()->AsHtmlDocument()->Title();
  }
  int Port() { return std::stoi(server.Url("").substr(server.Url("").rfind(':') + 1)); }
};

// The right login loads the page, silent or not; the request names the server and its realm.
// The login is held for the run only: the next run asks again, and no run writes it down (the
// test programs' home is a temporary folder of their own).
TEST_F(Login, TheRightLoginLoadsThePageWhateverSilentSays) {
  for (const bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    // A new run of the engine for each, so that the login given before is not known.
    browser::WebKitBrowserFactory run{BrowserLayerOptions("about:blank"), ui::BrowserPrompts()};
    HostedBrowser other{run.Create(nullptr)};
    browser::Browser& view = *other.browser;
    test::EventRecorder events{view, server.Url("")};
    test::ClearMessageBoxes();
    view.SetSilent(silent);
    test::AnswerLogins(
        [](const browser::LoginRequest&) { return test::LoginReply::Give(kUser, kPassword); });
    view.Navigate(server.Url("/locked"));
    ASSERT_TRUE(test::WaitFor([&] { return events.Has("DocumentComplete top"); }))
        << test::Lines(events.Events());
    EXPECT_EQ(Title(view), "锁住");
    EXPECT_EQ(Body(view), kInside);
    const auto logins = test::Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].request.host, "127.0.0.1");
    EXPECT_EQ(logins[0].request.port, static_cast<unsigned>(Port()));
    EXPECT_EQ(logins[0].request.realm, kRealm);
    EXPECT_FALSE(logins[0].request.retry);
    EXPECT_TRUE(test::MessageBoxes().empty());
  }
  const std::string pair = std::string(kUser) + ":" + kPassword;
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(pair.data()), pair.size());
  const std::vector<std::string> secrets{kPassword, encoded};
  g_free(encoded);
  EXPECT_EQ(FilesHolding(g_get_home_dir(), secrets), std::vector<std::string>{});
}

// A cancel shows the server's own answer to a request without a login: its 401 page.
TEST_F(Login, ACancelShowsTheServersAnswer) {
  LoadAndWait("/locked");
  EXPECT_EQ(test::Logins().size(), 1u);
  EXPECT_EQ(Title(), "未授权");
  EXPECT_EQ(Body(), kRefused);
  EXPECT_EQ(recorder.Events(),
            (std::vector<std::string>{"BeforeNavigate2 /locked", "DownloadBegin",
                                      "DownloadComplete", "DocumentComplete top"}))
      << test::Lines(recorder.Events());
}

// A refused login asks again, marked as a retry; the right one then loads the page. Once given,
// the login holds for the run: the page loads again without asking.
TEST_F(Login, ARefusedLoginAsksAgainAndTheRightOneHoldsForTheRun) {
  test::AnswerLogins([](const browser::LoginRequest& request) {
    return test::LoginReply::Give(kUser, request.retry ? kPassword : "wrong");
  });
  LoadAndWait("/locked");
  const auto logins = test::Logins();
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_FALSE(logins[0].request.retry);
  EXPECT_TRUE(logins[1].request.retry);
  EXPECT_EQ(logins[1].request.realm, kRealm);
  EXPECT_EQ(Body(), kInside);

  LoadAndWait("/locked");
  EXPECT_EQ(test::Logins().size(), 2u);
  EXPECT_EQ(Body(), kInside);
}

// A login box still open when the user gives the view another command closes unanswered, and
// the load that waited for it ends.
TEST_F(Login, AnotherCommandClosesTheOpenLoginBox) {
  test::AnswerLogins([](const browser::LoginRequest&) { return test::LoginReply::LeaveOpen(); });
  Browser().Navigate(server.Url("/locked"));
  ASSERT_TRUE(test::WaitFor([] { return test::Logins().size() == 1; }));
  Browser().Stop();
  EXPECT_TRUE(test::Logins()[0].closed);
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Has("DownloadComplete"); }))
      << test::Lines(recorder.Events());

  Browser().Navigate(server.Url("/locked"));
  ASSERT_TRUE(test::WaitFor([] { return test::Logins().size() == 2; }));
  LoadAndWait("/open");
  EXPECT_TRUE(test::Logins()[1].closed);
  EXPECT_FALSE(test::AnswerOpenLogin(1, browser::Login{kUser, kPassword}));
  EXPECT_EQ(Title(), "开放");
  EXPECT_EQ(test::Logins().size(), 2u);
}

// A login given later, while the load waits, loads the page.
TEST_F(Login, ALoginGivenLaterLoadsThePage) {
  test::AnswerLogins([](const browser::LoginRequest&) { return test::LoginReply::LeaveOpen(); });
  Browser().Navigate(server.Url("/locked"));
  ASSERT_TRUE(test::WaitFor([] { return test::Logins().size() == 1; }));
  EXPECT_FALSE(recorder.Has("DocumentComplete top"));
  ASSERT_TRUE(test::AnswerOpenLogin(0, browser::Login{kUser, kPassword}));
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Has("DocumentComplete top"); }))
      << test::Lines(recorder.Events());
  EXPECT_EQ(Body(), kInside);
}

// A control that shows no boxes (the hidden one) never asks: its load shows the server's
// answer.
TEST_F(Login, ABrowserWithoutBoxesDoesNotAsk) {
  Browser().SetAttended(false);
  test::AnswerLogins(
      [](const browser::LoginRequest&) { return test::LoginReply::Give(kUser, kPassword); });
  LoadAndWait("/locked");
  EXPECT_TRUE(test::Logins().empty());
  EXPECT_EQ(Body(), kRefused);
}

// When the page moves on first, the box closes unanswered: a top-level load that the page
// replaces, and a frame's load when the page leaves.
TEST_F(Login, TheBoxClosesWhenThePageMovesOnFirst) {
  server.Page("/start", Html("起", "<p>start</p>"));
  server.Page("/framed", Html("框", "<iframe src='/locked'></iframe>"));
  test::AnswerLogins([](const browser::LoginRequest&) { return test::LoginReply::LeaveOpen(); });
  LoadAndWait("/start");
  Browser().Navigate(server.Url("/locked"));
  ASSERT_TRUE(test::WaitFor([] { return test::Logins().size() == 1; }));
  EXPECT_EQ(Exec(Browser(), "location.href = '/open'"), std::nullopt);
  ASSERT_TRUE(test::WaitFor([&] { return Title() == "开放"; }));
  EXPECT_TRUE(test::WaitFor([] { return test::Logins()[0].closed; }));

  Browser().Navigate(server.Url("/framed"));  // its load waits for the frame's login
  ASSERT_TRUE(test::WaitFor([] { return test::Logins().size() == 2; }));
  EXPECT_EQ(Exec(Browser(), "location.href = '/start'"), std::nullopt);
  ASSERT_TRUE(test::WaitFor([&] { return Title() == "起"; }));
  EXPECT_TRUE(test::WaitFor([] { return test::Logins()[1].closed; }));
  EXPECT_FALSE(test::AnswerOpenLogin(1, browser::Login{kUser, kPassword}));
}

// In the main window: the hidden browser's probe meets a login and goes on without asking;
// the visible browser asks.
using LoginInTheWindow = WindowTest;

TEST_F(LoginInTheWindow, OnlyTheVisibleBrowserAsks) {
  const std::string service(address_probe::kPrimaryPath);
  server.Protect(service, kRealm, kUser, kPassword, "<p>203.0.113.7</p>", kRefused);
  server.Protect("/locked", kRealm, kUser, kPassword, Html("锁住", kInside), kRefused);
  bool asked = false;
  test::AnswerLogins([&asked](const browser::LoginRequest&) {
    asked = true;
    return test::LoginReply::Give(kUser, kPassword);
  });
  Open();
  EXPECT_EQ(server.Requests(service), 1);
  EXPECT_FALSE(asked);
  test::AnswerLogins(
      [](const browser::LoginRequest&) { return test::LoginReply::Give(kUser, kPassword); });
  ASSERT_TRUE(GoAndWait("/locked"));
  EXPECT_EQ(DocBody(), kInside);
  EXPECT_EQ(test::Logins().size(), 1u);
}

}  // namespace
}  // namespace enginetest

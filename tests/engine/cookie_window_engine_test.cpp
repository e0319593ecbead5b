// The window "Cookie 与存储" of the main window over the real engine: what pages set shows in
// its table and its storage list and follows the pages while it is open; its delete and clear
// reach the server's next request and the page; its export seeds a new run, through the
// factory's cookies as --cookies gives them and through "导入...", in either format, while the
// hidden browser's requests carry none of them.
#include "WindowFixture.h"
#include "browser/CookieFile.h"
#include "browser/GlibOwners.h"
#include "support/Input.h"
#include "support/ScriptWait.h"
#include "ui/CookieWindow.h"
#include "ui/SaveQuestion.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {
namespace {

std::vector<std::string> Names(const std::vector<browser::Cookie>& cookies) {
  std::vector<std::string> names;
  for (const auto& cookie : cookies) names.push_back(cookie.name);
  std::ranges::sort(names);
  return names;
}

// The login of the first run, in a Cookie header.
bool Carries(const std::string& header) {
  return header.find("user=tester") != std::string::npos &&
         header.find("visit=1") != std::string::npos;
}

bool HasName(const std::vector<browser::Cookie>& cookies, const std::string& name) {
  return std::ranges::find(cookies, name, &browser::Cookie::name) != cookies.end();
}

// What a page sets: cookies of each kind by its headers and its script, local storage and an
// IndexedDB database, and then it says so at /stored.
test::Response SettingPage() {
  test::Response response;
  response.body = Html("设置", R"(<script>
document.cookie = 'script=1; path=/';
localStorage.setItem('k', 'v');
const open = indexedDB.open('db', 1);
open.onupgradeneeded = () => open.result.createObjectStore('s');
open.onsuccess = () => { new Image().src = '/stored'; };
</script>)");
  response.headers = {{"Set-Cookie", "session=1; Path=/"},
                      {"Set-Cookie", "lasting=2; Max-Age=3600; Path=/"},
                      {"Set-Cookie", "hidden=3; HttpOnly; Path=/"},
                      {"Set-Cookie", "strict=4; SameSite=Strict; Path=/"}};
  return response;
}

class CookieWindowEngine : public WindowTest {
 public:
  void TearDown() override {
    ui::SetOpenAnswerer(nullptr);
    test::AnswerSaveQuestions(nullptr);
    window.reset();
    test::DrainEvents();
    std::filesystem::remove_all(folder);
  }
  ui::CookieWindow& Cookies(TF_Web& main) {
    test::PressKey(main, GDK_KEY_K, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    test::DrainEvents();
    EXPECT_NE(ui::OpenCookieWindow(), nullptr);
    return *ui::OpenCookieWindow();
  }
  // Runs the code in the main window's page.
  void Exec(TF_Web& main, const std::string& code) {
    auto html = main.IE->Document()->AsHtmlDocument();
    ASSERT_TRUE(html);
    const auto run = test::ScriptWait::Exec(*html->ParentWindow(), code);
    ASSERT_TRUE(run.Wait());
    ASSERT_EQ(run.Error(), std::nullopt) << code;
  }
  // The page's document.cookie, as it tells the server.
  std::string PageCookies(TF_Web& main) {
    auto told = std::make_shared<std::optional<std::string>>();
    server.Handle("/told", [told](const test::Request& request) {
      const browser::GText text(g_uri_unescape_string(request.query.c_str(), nullptr));
      *told = text ? text.get() : "?";
      return test::Response{};
    });
    Exec(main, "new Image().src = '/told?' + encodeURIComponent(document.cookie)");
    EXPECT_TRUE(test::WaitFor([&] { return told->has_value(); }));
    return told->value_or("");
  }

  std::filesystem::path folder =
      browser::GText(g_dir_make_tmp("cookie-window-XXXXXX", nullptr)).get();
};

TEST_F(CookieWindowEngine, TheWindowShowsWhatPagesStoreFollowsThemAndItsChangesReachThem) {
  std::vector<std::string> sent;
  server.Handle("/set", [](const test::Request&) { return SettingPage(); });
  server.Page("/stored", "");
  server.Handle("/next", [&](const test::Request& request) {
    sent.push_back(request.cookie);
    test::Response response;
    response.body = Html("下一页", "");
    return response;
  });
  test::TestServer https(test::TestServer::Scheme::Https);
  https.Handle("/", [](const test::Request&) {
    test::Response response;
    response.body = Html("安全", "");
    response.headers = {{"Set-Cookie", "safe=5; Secure; SameSite=None; Path=/"}};
    return response;
  });
  Open();
  ASSERT_TRUE(GoAndWait("/set"));
  ASSERT_TRUE(test::WaitFor([&] { return server.Requests("/stored") == 1; }));
  // Over the tests' HTTPS, whose certificate the tester passes for this run.
  Go(https.Url("/"));
  ASSERT_TRUE(test::WaitFor([&] { return DocBody().find("继续访问") != std::string::npos; }));
  Exec(Window(), "document.getElementById('continue').click()");
  ASSERT_TRUE(test::WaitFor([&] { return Window().get_title() == "安全"; }));

  auto& cookies = Cookies(Window());
  ASSERT_TRUE(test::WaitFor([&] { return cookies.Listed().size() == 6; }))
      << testing::PrintToString(Names(cookies.Listed()));
  EXPECT_EQ(Names(cookies.Listed()),
            (std::vector<std::string>{"hidden", "lasting", "safe", "script", "session", "strict"}));
  const auto row = [&](const char* name) {
    return *std::ranges::find(cookies.Listed(), name, &browser::Cookie::name);
  };
  EXPECT_EQ(row("session").expiry, std::nullopt);
  EXPECT_TRUE(row("lasting").expiry.has_value());
  EXPECT_TRUE(row("hidden").http_only);
  EXPECT_TRUE(row("safe").secure);
  EXPECT_EQ(row("safe").same_site, browser::SameSite::None);
  EXPECT_EQ(row("strict").same_site, browser::SameSite::Strict);
  ASSERT_TRUE(test::WaitFor([&] {
    cookies.Reload();
    test::DrainEvents();
    return std::ranges::any_of(cookies.Sites(), [](const browser::StorageSite& site) {
      return site.name == "127.0.0.1" && (site.kinds & browser::kLocalStorage) &&
             (site.kinds & browser::kIndexedDb);
    });
  })) << cookies.Sites().size();

  // Set while the window is open, it shows.
  ASSERT_TRUE(GoAndWait("/next"));
  Exec(Window(), "document.cookie = 'late=6; path=/'");
  EXPECT_TRUE(test::WaitFor([&] { return HasName(cookies.Listed(), "late"); }));

  // Deleted in the window, it is gone from the next request and from the page.
  cookies.EdtFilter.set_text("late");
  ASSERT_EQ(cookies.Shown().size(), 1u);
  cookies.CookieList.get_selection()->select(Gtk::TreeModel::Path("0"));
  cookies.BtnDelete.clicked();
  ASSERT_TRUE(test::WaitFor([&] { return !HasName(cookies.Listed(), "late"); }));
  ASSERT_TRUE(GoAndWait("/next"));
  EXPECT_EQ(sent.back().find("late"), std::string::npos) << sent.back();
  EXPECT_NE(sent.back().find("session=1"), std::string::npos) << sent.back();
  EXPECT_EQ(PageCookies(Window()).find("late"), std::string::npos);

  cookies.BtnClearAll.clicked();
  ASSERT_TRUE(test::WaitFor([&] { return cookies.Listed().empty(); }));
  ASSERT_TRUE(GoAndWait("/next"));
  EXPECT_EQ(sent.back(), "");
  EXPECT_EQ(PageCookies(Window()), "");
  EXPECT_TRUE(test::MessageBoxes().empty());
}

// A run of its own: a factory with the cookies it starts with, and its main window.
struct SeededRun {
  SeededRun(test::TestServer& server, std::vector<browser::Cookie> cookies) {
    auto options = BrowserLayerOptions("about:blank");
    options.cookies = std::move(cookies);
    factory =
        std::make_unique<browser::WebKitBrowserFactory>(std::move(options), ui::BrowserPrompts());
    Settings settings;
    settings.primary_service = server.Url("");
    settings.fallback_service = server.Url("");
    settings.probe_stage_timeout = 2s;
    window = std::make_unique<TF_Web>(settings, *factory);
    window->show();
  }
  ~SeededRun() {
    window.reset();
    test::DrainEvents();
  }
  std::unique_ptr<browser::WebKitBrowserFactory> factory;
  std::unique_ptr<TF_Web> window;
};

TEST_F(CookieWindowEngine, AnExportSeedsANewRunByItsFileOrByImportAndTheHiddenBrowserGetsNone) {
  std::vector<std::string> first;
  std::vector<std::string> probed;
  server.Handle("/login", [](const test::Request&) {
    test::Response response;
    response.body = Html("登录", "");
    response.headers = {{"Set-Cookie", "user=tester; Max-Age=3600; Path=/; HttpOnly"},
                        {"Set-Cookie", "visit=1; Path=/"}};
    return response;
  });
  server.Handle("/first", [&](const test::Request& request) {
    first.push_back(request.cookie);
    test::Response response;
    response.body = Html("第一页", "");
    return response;
  });
  for (const char* path : {"/ip2city.asp", "/resources/tools/getpublicip.shtml"}) {
    server.Handle(path, [&](const test::Request& request) {
      probed.push_back(request.cookie);
      test::Response response;
      response.status = 404;
      return response;
    });
  }
  Open();
  ASSERT_TRUE(GoAndWait("/login"));
  auto& cookies = Cookies(Window());
  ASSERT_TRUE(test::WaitFor([&] { return cookies.Listed().size() == 2; }));
  for (const char* name : {"jar.json", "jar.txt"}) {
    const std::string path = (folder / name).string();
    test::AnswerSaveQuestions([path](const std::string&, const std::string&) { return path; });
    cookies.BtnExport.clicked();
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
  }
  window.reset();
  test::DrainEvents();
  EXPECT_EQ(ui::OpenCookieWindow(), nullptr);

  for (const char* name : {"jar.json", "jar.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = (folder / name).string();
    // As --cookies=FILE starts a run.
    {
      first.clear();
      probed.clear();
      SeededRun run(server, browser::cookie_file::Read(path));
      ASSERT_TRUE(test::WaitFor([&] { return TF_WebTestAccess::IpStage(*run.window) == 0; }, 30s));
      run.window->CbbUrl.get_entry()->set_text(server.Url("/first"));
      run.window->BtnGo.clicked();
      ASSERT_TRUE(test::WaitFor([&] { return !first.empty(); }));
      EXPECT_TRUE(Carries(first.front())) << first.front();
      EXPECT_FALSE(probed.empty());
      EXPECT_EQ(probed, std::vector<std::string>(probed.size(), ""))
          << testing::PrintToString(probed);
    }
    // Through "导入..." in a run that starts clean.
    {
      first.clear();
      SeededRun run(server, {});
      auto& imported = Cookies(*run.window);
      EXPECT_TRUE(imported.Listed().empty());
      ui::SetOpenAnswerer([path](const std::string&) { return path; });
      imported.BtnImport.clicked();
      ASSERT_TRUE(test::WaitFor([&] { return imported.Listed().size() == 2; }));
      EXPECT_TRUE(std::ranges::find(imported.Listed(), "user", &browser::Cookie::name)->http_only);
      run.window->CbbUrl.get_entry()->set_text(server.Url("/first"));
      run.window->BtnGo.clicked();
      ASSERT_TRUE(test::WaitFor([&] { return !first.empty(); }));
      EXPECT_TRUE(Carries(first.front())) << first.front();
    }
  }
  EXPECT_TRUE(test::MessageBoxes().empty());
}

}  // namespace
}  // namespace enginetest

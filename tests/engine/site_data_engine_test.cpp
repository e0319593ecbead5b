// The run's cookies and site storage through the factory's SiteData, against the real engine: what
// pages set is listed as it is, what is deleted or cleared is gone from the server's next request
// and from the page, a seeded run's first request carries its cookies, and the hidden browser
// never carries any of the run's.
#include "EngineFixture.h"

#include "browser/GlibOwners.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using browser::Cookie;
using browser::SameSite;

// What the page at /set leaves: cookies of each kind from its headers and its script, local
// storage and an IndexedDB database; it says so at /stored.
constexpr const char* kSetPage = R"(<title>set</title><script>
document.cookie = 'script=1; path=/';
localStorage.setItem('k', 'v');
const open = indexedDB.open('db', 1);
open.onupgradeneeded = () => open.result.createObjectStore('s');
open.onsuccess = () => { new Image().src = '/stored'; };
</script>)";

// A name not listed gives a default Cookie, so the checks on names must come first: a field
// expected to be false or unset would also hold for a cookie that is missing. The first match is
// taken, which is enough here because no two cookies of a test share a name.
Cookie Find(const std::vector<Cookie>& cookies, const std::string& name) {
  const auto found = std::ranges::find(cookies, name, &Cookie::name);
  return found == cookies.end() ? Cookie{} : *found;
}

// Sorted, so the comparisons do not depend on the order in which the engine lists cookies. Repeats
// are kept, so a cookie listed twice fails the comparison.
std::vector<std::string> Names(std::vector<Cookie> cookies) {
  std::vector<std::string> names;
  for (const Cookie& cookie : cookies) names.push_back(cookie.name);
  std::ranges::sort(names);
  return names;
}

// The site data answers through callbacks. The helpers wait for each answer and return it as a
// plain value, so that a test reads as a sequence of steps.
class SiteDataEngine : public EngineTest {
 public:
  browser::SiteData& Sites() { return *factory.Sites(); }

  std::vector<Cookie> AllCookies(browser::SiteData& sites) {
    // The optional tells an empty list, which is a valid answer, from no answer yet. If the wait
    // gives up, the failure is recorded and the test goes on with an empty list.
    std::optional<std::vector<Cookie>> got;
    sites.Cookies([&](std::vector<Cookie> cookies) { got = std::move(cookies); });
    EXPECT_TRUE(test::WaitFor([&] { return got.has_value(); })) << "no cookies came";
    return got.value_or(std::vector<Cookie>{});
  }
  std::vector<browser::StorageSite> StorageSites() {
    std::optional<std::vector<browser::StorageSite>> got;
    Sites().StorageSites([&](std::vector<browser::StorageSite> sites) { got = std::move(sites); });
    EXPECT_TRUE(test::WaitFor([&] { return got.has_value(); })) << "no sites came";
    return got.value_or(std::vector<browser::StorageSite>{});
  }
  // Waits for the call's answer; none on success.
  std::optional<std::string> Await(const std::function<void(browser::SiteData::Done)>& call) {
    // The error alone cannot show that the answer came, since success leaves it as empty as it
    // began.
    bool answered = false;
    std::optional<std::string> error;
    call([&](const std::optional<std::string>& e) {
      answered = true;
      error = e;
    });
    // Without an answer the function still returns nullopt, which callers take as success, so this
    // expectation is what fails the test.
    EXPECT_TRUE(test::WaitFor([&] { return answered; })) << "no answer";
    return error;
  }
  // The expression's value in the page shown, as the page tells it to the server.
  std::string PageValue(const std::string& expression) {
    // Shared with the handler, which the server may hold after this function has returned. Each
    // call makes a fresh slot, so a value told earlier cannot end a later wait.
    auto told = std::make_shared<std::optional<std::string>>();
    server.Handle("/told", [told](const test::Request& request) {
      // The unescaping gives null for a malformed escape. The "?" then still ends the wait and
      // shows up as a wrong value.
      const browser::GText text(g_uri_unescape_string(request.query.c_str(), nullptr));
      *told = text ? text.get() : "?";
      return test::Response{};
    });
    // Encoding keeps the value in one piece as the query: "b=2" travels as "b%3D2". An empty value
    // still makes a request, so the slot is filled with "" and the wait ends.
    EXPECT_EQ(
        Exec(Browser(), "new Image().src = '/told?' + encodeURIComponent(" + expression + ")"),
        std::nullopt);
    EXPECT_TRUE(test::WaitFor([&] { return told->has_value(); })) << expression;
    return told->value_or("");
  }
  std::string PageCookies() { return PageValue("document.cookie"); }
};

// Nine cookies are expected: seven from the headers of /set, one from its script and one from the
// HTTPS server.
TEST_F(SiteDataEngine, CookiesOfEveryKindAndTheStorageOfTheSiteAreListed) {
  // Read before the page loads, so the expiry of "lasting" is expected at this time plus 3600
  // seconds, or slightly later by as long as the load took.
  const std::int64_t now = std::time(nullptr);
  server.Handle("/set", [](const test::Request&) {
    test::Response response;
    response.body = kSetPage;
    response.headers = {{"Set-Cookie", "session=s1; Path=/"},
                        {"Set-Cookie", "lasting=l1; Max-Age=3600; Path=/"},
                        {"Set-Cookie", "hidden=h1; HttpOnly; Path=/"},
                        {"Set-Cookie", "strict=x; SameSite=Strict; Path=/"},
                        {"Set-Cookie", "lax=x; SameSite=Lax; Path=/"},
                        {"Set-Cookie", "none=x; SameSite=None; Path=/"},
                        {"Set-Cookie", "deep=d; Path=/a/b"}};
    return response;
  });
  server.Page("/stored", "");
  // The Secure cookie comes from an HTTPS server because engines may refuse one set over plain
  // HTTP.
  test::TestServer https(test::TestServer::Scheme::Https);
  https.Handle("/", [](const test::Request&) {
    test::Response response;
    response.body = "<title>secure</title>";
    response.headers = {{"Set-Cookie", "safe=x; Secure; Path=/"}};
    return response;
  });
  LoadAndWait("/set");
  // The page asks for /stored only once its database is open, after the cookie and local storage
  // were written. Listing before this request could miss some of them.
  ASSERT_TRUE(test::WaitFor([&] { return server.Requests("/stored") == 1; }));
  // The tests' certificate is trusted by nobody: passed here as the user would.
  const int before = recorder.Count("DocumentComplete top");
  Browser().Navigate(https.Url("/"));
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DocumentComplete top") > before; }));
  ASSERT_EQ(Exec(Browser(), "document.getElementById('continue').click()"), std::nullopt);
  // The page that holds the button completes as a document too, so the title is what shows that
  // the secure page itself has arrived.
  ASSERT_TRUE(
      test::WaitFor([&] { return Browser().Document()->AsHtmlDocument()->Title() == "secure"; }));

  const auto cookies = AllCookies(Sites());
  EXPECT_EQ(Names(cookies), (std::vector<std::string>{"deep", "hidden", "lasting", "lax", "none",
                                                      "safe", "script", "session", "strict"}));
  const Cookie session = Find(cookies, "session");
  EXPECT_EQ(session.value, "s1");
  EXPECT_EQ(session.domain, "127.0.0.1");
  EXPECT_EQ(session.path, "/");
  // A cookie with neither Max-Age nor Expires lasts for the session and has no expiry.
  EXPECT_EQ(session.expiry, std::nullopt);
  EXPECT_FALSE(session.secure);
  EXPECT_FALSE(session.http_only);
  const Cookie lasting = Find(cookies, "lasting");
  ASSERT_TRUE(lasting.expiry.has_value());
  EXPECT_NEAR(static_cast<double>(*lasting.expiry), static_cast<double>(now + 3600), 60.0);
  EXPECT_TRUE(Find(cookies, "hidden").http_only);
  EXPECT_TRUE(Find(cookies, "safe").secure);
  // The page at /set lies outside /a/b, so this cookie can be listed only if the list is not
  // limited to what that page may read.
  EXPECT_EQ(Find(cookies, "deep").path, "/a/b");
  EXPECT_EQ(Find(cookies, "strict").same_site, SameSite::Strict);
  EXPECT_EQ(Find(cookies, "lax").same_site, SameSite::Lax);
  EXPECT_EQ(Find(cookies, "none").same_site, SameSite::None);

  const auto sites = StorageSites();
  const auto site = std::ranges::find(sites, "127.0.0.1", &browser::StorageSite::name);
  ASSERT_NE(site, sites.end());
  // The kinds are bits, and each is tested alone, so further kinds of storage for the site do no
  // harm.
  EXPECT_TRUE(site->kinds & browser::kLocalStorage) << site->kinds;
  EXPECT_TRUE(site->kinds & browser::kIndexedDb) << site->kinds;

  // Cleared, the site's storage is gone for its pages.
  EXPECT_EQ(Await([&](auto done) { Sites().ClearSite("127.0.0.1", std::move(done)); }),
            std::nullopt);
  const auto after = StorageSites();
  // The site's whole entry has to go, not just some of its kinds.
  EXPECT_EQ(std::ranges::find(after, "127.0.0.1", &browser::StorageSite::name), after.end());
  server.Page("/read", "<title>read</title>");
  LoadAndWait("/read");
  // getItem gives null for a missing key, and String turns that into the text "null".
  EXPECT_EQ(PageValue("String(localStorage.getItem('k'))"), "null");
}

TEST_F(SiteDataEngine, DeletedAndClearedCookiesAreGoneFromTheNextRequestAndThePage) {
  // The Cookie header of each request for /page, in order, so back() is what the latest load
  // carried.
  std::vector<std::string> sent;
  server.Handle("/page", [&](const test::Request& request) {
    sent.push_back(request.cookie);
    test::Response response;
    response.body = "<title>p</title>";
    // The request is recorded first, so size 1 means the first load. Later responses set nothing,
    // otherwise a reload would bring back the cookies just deleted.
    if (sent.size() == 1) response.headers = {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
    return response;
  });
  int changes = 0;
  Sites().CookiesChanged.connect([&] { ++changes; });
  LoadAndWait("/page");
  // Only some change is required, since two cookies may be announced together or apart.
  EXPECT_TRUE(test::WaitFor([&] { return changes > 0; })) << "no change said";
  ASSERT_EQ(Names(AllCookies(Sites())), (std::vector<std::string>{"a", "b"}));

  // The cookie to delete is taken from the engine's own list, so its domain and path are those the
  // engine holds.
  EXPECT_EQ(
      Await([&](auto done) { Sites().DeleteCookies({Find(AllCookies(Sites()), "a")}, done); }),
      std::nullopt);
  LoadAndWait("/page");
  EXPECT_EQ(sent.back(), "b=2");
  EXPECT_EQ(PageCookies(), "b=2");

  EXPECT_EQ(Await([&](auto done) { Sites().ClearCookies(done); }), std::nullopt);
  EXPECT_EQ(AllCookies(Sites()), std::vector<Cookie>{});
  LoadAndWait("/page");
  EXPECT_EQ(sent.back(), "");
  EXPECT_EQ(PageCookies(), "");

  // Added ones reach both.
  Cookie added;
  // Just name, value and domain are set. The defaults for the rest must let the cookie be sent to
  // /page and be read by its script.
  added.name = "c";
  added.value = "3";
  added.domain = "127.0.0.1";
  EXPECT_EQ(Await([&](auto done) { Sites().AddCookies({added}, done); }), std::nullopt);
  LoadAndWait("/page");
  EXPECT_EQ(sent.back(), "c=3");
  EXPECT_EQ(PageCookies(), "c=3");
}

// Has a factory of its own instead of the fixture's, because the seeded cookies are passed in the
// options when the factory is made.
TEST(SiteDataSeed, ASeededRunsFirstRequestCarriesItsCookiesAndTheHiddenBrowserNone) {
  test::TestServer server;
  std::vector<std::string> visible_sent;
  std::vector<std::string> hidden_sent;
  server.Handle("/first", [&](const test::Request& request) {
    visible_sent.push_back(request.cookie);
    test::Response response;
    response.body = "<title>first</title>";
    response.headers = {{"Set-Cookie", "from_page=1"}};
    return response;
  });
  server.Handle("/probe", [&](const test::Request& request) {
    hidden_sent.push_back(request.cookie);
    test::Response response;
    response.body = "<title>probe</title><script>document.cookie = 'from_probe=1'</script>";
    return response;
  });
  auto options = BrowserLayerOptions("about:blank");
  Cookie login;
  login.name = "login";
  login.value = "tester";
  login.domain = "127.0.0.1";
  Cookie other = login;
  other.name = "elsewhere";
  other.domain = ".example.test";
  options.cookies = {login, other};
  browser::WebKitBrowserFactory factory{std::move(options), ui::BrowserPrompts()};
  HostedBrowser visible{factory.Create(nullptr)};
  auto hidden = factory.CreateHidden(visible.browser.get());
  hidden->SetAttended(false);
  test::EventRecorder hidden_events(*hidden, "");

  visible.browser->Navigate(server.Url("/first"));
  ASSERT_TRUE(test::WaitFor([&] { return !visible_sent.empty(); }));
  EXPECT_EQ(visible_sent.front(), "login=tester");
  hidden->Navigate(server.Url("/probe"));
  // The probe's script must have set its cookie before the second visit, which shows that the
  // hidden browser keeps and sends its own cookies.
  ASSERT_TRUE(test::WaitFor([&] { return hidden_events.Has("DocumentComplete top"); }));
  hidden->Navigate(server.Url("/probe?again"));
  ASSERT_TRUE(test::WaitFor([&] { return hidden_sent.size() == 2; }));
  // Neither the seed nor what the visible page set; what the hidden page set stays its own.
  EXPECT_EQ(hidden_sent, (std::vector<std::string>{"", "from_probe=1"}));

  std::optional<std::vector<Cookie>> listed;
  factory.Sites()->Cookies([&](std::vector<Cookie> cookies) { listed = std::move(cookies); });
  ASSERT_TRUE(test::WaitFor([&] { return listed.has_value(); }));
  // The list has both seeds and the visible page's cookie, and from_probe is absent, so the
  // separation holds in this direction too.
  EXPECT_EQ(Names(*listed), (std::vector<std::string>{"elsewhere", "from_page", "login"}));
}

}  // namespace
}  // namespace enginetest

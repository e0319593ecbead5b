#include "browser/webkit/WebKitSiteData.h"

#include "browser/Error.h"
#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <utility>

namespace browser::webkit {
namespace {

// What the storage list shows: what a page keeps beyond its cookies and the HTTP cache.
constexpr auto kStorageTypes = static_cast<WebKitWebsiteDataTypes>(
    WEBKIT_WEBSITE_DATA_LOCAL_STORAGE | WEBKIT_WEBSITE_DATA_SESSION_STORAGE |
    WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES | WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS |
    WEBKIT_WEBSITE_DATA_DOM_CACHE);

unsigned KindsOf(WebKitWebsiteDataTypes types) {
  unsigned kinds = 0;
  if (types & WEBKIT_WEBSITE_DATA_LOCAL_STORAGE) kinds |= kLocalStorage;
  if (types & WEBKIT_WEBSITE_DATA_SESSION_STORAGE) kinds |= kSessionStorage;
  if (types & WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES) kinds |= kIndexedDb;
  if (types & WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS) kinds |= kServiceWorkers;
  if (types & WEBKIT_WEBSITE_DATA_DOM_CACHE) kinds |= kCaches;
  return kinds;
}

struct SoupCookieFree {
  void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using SoupCookieOwner = std::unique_ptr<SoupCookie, SoupCookieFree>;

SoupCookieOwner SoupCookieOf(const Cookie& cookie) {
  SoupCookieOwner soup(soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                       cookie.domain.c_str(), cookie.path.c_str(), -1));
  if (cookie.expiry) {
    GDateTime* expires = g_date_time_new_from_unix_utc(*cookie.expiry);
    soup_cookie_set_expires(soup.get(), expires);
    g_date_time_unref(expires);
  }
  soup_cookie_set_secure(soup.get(), cookie.secure);
  soup_cookie_set_http_only(soup.get(), cookie.http_only);
  switch (cookie.same_site) {
    case SameSite::None:
      soup_cookie_set_same_site_policy(soup.get(), SOUP_SAME_SITE_POLICY_NONE);
      break;
    case SameSite::Lax:
      soup_cookie_set_same_site_policy(soup.get(), SOUP_SAME_SITE_POLICY_LAX);
      break;
    case SameSite::Strict:
      soup_cookie_set_same_site_policy(soup.get(), SOUP_SAME_SITE_POLICY_STRICT);
      break;
  }
  return soup;
}

Cookie CookieOf(SoupCookie* soup) {
  Cookie cookie;
  cookie.name = soup_cookie_get_name(soup);
  cookie.value = soup_cookie_get_value(soup);
  cookie.domain = soup_cookie_get_domain(soup);
  cookie.path = soup_cookie_get_path(soup);
  cookie.secure = soup_cookie_get_secure(soup) != FALSE;
  cookie.http_only = soup_cookie_get_http_only(soup) != FALSE;
  if (GDateTime* expires = soup_cookie_get_expires(soup))
    cookie.expiry = g_date_time_to_unix(expires);
  switch (soup_cookie_get_same_site_policy(soup)) {
    case SOUP_SAME_SITE_POLICY_NONE:
      cookie.same_site = SameSite::None;
      break;
    case SOUP_SAME_SITE_POLICY_LAX:
      cookie.same_site = SameSite::Lax;
      break;
    case SOUP_SAME_SITE_POLICY_STRICT:
      cookie.same_site = SameSite::Strict;
      break;
  }
  return cookie;
}

// A call out to the engine and what takes its answer, while the site data lives.
template <typename Answer>
struct Call {
  std::weak_ptr<bool> alive;
  Answer answer;
};

template <typename Taker, typename... Given>
void Answer(Call<Taker>& call, Given&&... given) {
  if (call.alive.expired() || !call.answer) return;
  Guarded([&] { call.answer(std::forward<Given>(given)...); });
}

std::optional<std::string> Reason(const GErrorOwner& error) {
  if (!error) return std::nullopt;
  return std::string(error->message);
}

// The website data of the fetch's answer, taken over; none on failure.
struct DataList {
  GList* list = nullptr;
  DataList() = default;
  DataList(const DataList&) = delete;
  DataList& operator=(const DataList&) = delete;
  ~DataList() {
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
  }
};

}  // namespace

struct WebKitSiteData::Batch {
  std::weak_ptr<bool> alive;
  Done done;
  int waiting = 0;
  std::optional<std::string> error;
  gboolean (*finish)(WebKitCookieManager*, GAsyncResult*, GError**) = nullptr;
};

WebKitSiteData::WebKitSiteData(WebKitWebsiteDataManager* manager)
    : manager_(GObjectRef<WebKitWebsiteDataManager>::Share(manager)),
      cookie_manager_(webkit_website_data_manager_get_cookie_manager(manager)),
      cancellable_(GObjectRef<GCancellable>::Adopt(g_cancellable_new())) {
  g_signal_connect(cookie_manager_, "changed", G_CALLBACK(&WebKitSiteData::CookieManagerChanged),
                   this);
}

WebKitSiteData::~WebKitSiteData() {
  g_signal_handlers_disconnect_by_data(cookie_manager_, this);
  g_cancellable_cancel(cancellable_.get());
}

void WebKitSiteData::CookieManagerChanged(WebKitCookieManager*, gpointer self) {
  Guarded([&] { static_cast<WebKitSiteData*>(self)->RaiseCookiesChanged(); });
}

void WebKitSiteData::Cookies(std::function<void(std::vector<Cookie>)> answer) {
  using Answered = Call<std::function<void(std::vector<Cookie>)>>;
  webkit_cookie_manager_get_all_cookies(
      cookie_manager_, cancellable_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Answered> call(static_cast<Answered*>(data));
        GErrorOwner error;
        GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                   result, error.Out());
        std::vector<Cookie> cookies;
        for (GList* each = list; each; each = each->next) {
          cookies.push_back(CookieOf(static_cast<SoupCookie*>(each->data)));
        }
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        Answer(*call, std::move(cookies));
      },
      new Answered{alive_, std::move(answer)});
}

void WebKitSiteData::ForEachCookie(const std::vector<Cookie>& cookies, Done done,
                                   void (*start)(WebKitCookieManager*, SoupCookie*, GCancellable*,
                                                 GAsyncReadyCallback, gpointer),
                                   gboolean (*finish)(WebKitCookieManager*, GAsyncResult*,
                                                      GError**)) {
  auto batch = std::make_shared<Batch>();
  batch->alive = alive_;
  batch->done = std::move(done);
  batch->finish = finish;
  batch->waiting = static_cast<int>(cookies.size());
  if (cookies.empty()) {
    if (batch->done) batch->done(std::nullopt);
    return;
  }
  for (const Cookie& cookie : cookies) {
    const SoupCookieOwner soup = SoupCookieOf(cookie);
    start(
        cookie_manager_, soup.get(), cancellable_.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Batch>> held(static_cast<std::shared_ptr<Batch>*>(data));
          Batch& batch = **held;
          GErrorOwner error;
          batch.finish(WEBKIT_COOKIE_MANAGER(source), result, error.Out());
          if (!batch.error) batch.error = Reason(error);
          if (--batch.waiting > 0 || batch.alive.expired() || !batch.done) return;
          Guarded([&] { batch.done(batch.error); });
        },
        new std::shared_ptr<Batch>(batch));
  }
}

void WebKitSiteData::AddCookies(const std::vector<Cookie>& cookies, Done done) {
  ForEachCookie(cookies, std::move(done), &webkit_cookie_manager_add_cookie,
                &webkit_cookie_manager_add_cookie_finish);
}

void WebKitSiteData::DeleteCookies(const std::vector<Cookie>& cookies, Done done) {
  ForEachCookie(cookies, std::move(done), &webkit_cookie_manager_delete_cookie,
                &webkit_cookie_manager_delete_cookie_finish);
}

void WebKitSiteData::ClearCookies(Done done) {
  webkit_website_data_manager_clear(
      manager_.get(), WEBKIT_WEBSITE_DATA_COOKIES, 0, cancellable_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call<Done>> call(static_cast<Call<Done>*>(data));
        GErrorOwner error;
        webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                 error.Out());
        Answer(*call, Reason(error));
      },
      new Call<Done>{alive_, std::move(done)});
}

void WebKitSiteData::StorageSites(std::function<void(std::vector<StorageSite>)> answer) {
  using Answered = Call<std::function<void(std::vector<StorageSite>)>>;
  webkit_website_data_manager_fetch(
      manager_.get(), kStorageTypes, cancellable_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Answered> call(static_cast<Answered*>(data));
        DataList fetched;
        fetched.list = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                                result, nullptr);
        std::vector<StorageSite> sites;
        for (GList* each = fetched.list; each; each = each->next) {
          auto* data_of_site = static_cast<WebKitWebsiteData*>(each->data);
          const unsigned kinds = KindsOf(webkit_website_data_get_types(data_of_site));
          if (kinds) sites.push_back({webkit_website_data_get_name(data_of_site), kinds});
        }
        Answer(*call, std::move(sites));
      },
      new Answered{alive_, std::move(answer)});
}

void WebKitSiteData::ClearSite(const std::string& name, Done done) {
  // The engine removes by its own records of the site: fetched anew, so that what the site
  // stored since the list was shown goes too.
  struct Clearing {
    std::string name;
    Call<Done> call;
    GCancellable* cancellable;
  };
  webkit_website_data_manager_fetch(
      manager_.get(), kStorageTypes, cancellable_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Clearing> clearing(static_cast<Clearing*>(data));
        auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(source);
        GErrorOwner error;
        DataList fetched;
        fetched.list = webkit_website_data_manager_fetch_finish(manager, result, error.Out());
        GList* matching = nullptr;
        for (GList* each = fetched.list; each; each = each->next) {
          auto* site = static_cast<WebKitWebsiteData*>(each->data);
          if (clearing->name == webkit_website_data_get_name(site)) {
            matching = g_list_prepend(matching, site);
          }
        }
        if (!matching || error) {
          Answer(clearing->call, Reason(error));
          return;
        }
        webkit_website_data_manager_remove(
            manager, kStorageTypes, matching, clearing->cancellable,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
              std::unique_ptr<Call<Done>> call(static_cast<Call<Done>*>(data));
              GErrorOwner error;
              webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                        error.Out());
              Answer(*call, Reason(error));
            },
            new Call<Done>(std::move(clearing->call)));
        g_list_free(matching);
      },
      new Clearing{name, {alive_, std::move(done)}, cancellable_.get()});
}

void WebKitSiteData::Seed(const std::vector<Cookie>& cookies) {
  struct Seeding {
    bool answered = false;
    bool late = false;
    std::optional<std::string> failure;
  };
  // Shared with the answer, which may come after a time-out.
  auto seeding = std::make_shared<Seeding>();
  AddCookies(cookies, [seeding](const std::optional<std::string>& error) {
    seeding->answered = true;
    seeding->failure = error;
  });
  // Before any window exists: nothing else waits on the loop yet. The engine starts its network
  // process for the first call, which takes a moment on a busy machine.
  const guint timer = g_timeout_add_seconds(
      30,
      +[](gpointer late) {
        *static_cast<bool*>(late) = true;
        return G_SOURCE_REMOVE;
      },
      &seeding->late);
  while (!seeding->answered && !seeding->late) g_main_context_iteration(nullptr, TRUE);
  if (!seeding->late) g_source_remove(timer);
  if (!seeding->answered) throw Error("浏览器引擎没有接收 cookie");
  if (seeding->failure) throw Error("浏览器引擎没有接收 cookie：" + *seeding->failure);
}

}  // namespace browser::webkit

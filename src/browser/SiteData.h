// What the run's pages have stored, as the windows see it: the cookies of every domain and the
// sites that hold other storage. They belong to the run's web context, not to one view: the
// factory gives them out. Nothing here names an engine.
#pragma once

#include "browser/Cookie.h"
#include "browser/Event.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// The kinds of storage a site may hold besides cookies, as bits.
enum StorageKind : unsigned {
  kLocalStorage = 1u << 0,
  kSessionStorage = 1u << 1,
  kIndexedDb = 1u << 2,
  kServiceWorkers = 1u << 3,
  kCaches = 1u << 4,
};

struct StorageSite {
  std::string name;  // the site's host, as the engine groups its data
  unsigned kinds = 0;

  bool operator==(const StorageSite&) const = default;
};

// The run's cookies and site storage. Every answer comes later on the main thread, unless the
// object is gone by then; a failure is the engine's reason.
class SiteData {
 public:
  virtual ~SiteData() = default;
  SiteData() = default;
  SiteData(const SiteData&) = delete;
  SiteData& operator=(const SiteData&) = delete;

  using Done = std::function<void(const std::optional<std::string>& error)>;
  virtual void Cookies(std::function<void(std::vector<Cookie>)> answer) = 0;
  // Adds the cookies, replacing any of the same name, domain and path.
  virtual void AddCookies(const std::vector<Cookie>& cookies, Done done) = 0;
  virtual void DeleteCookies(const std::vector<Cookie>& cookies, Done done) = 0;
  virtual void ClearCookies(Done done) = 0;
  // The sites that hold any of the StorageKinds, by name.
  virtual void StorageSites(std::function<void(std::vector<StorageSite>)> answer) = 0;
  // Removes every StorageKind of the site.
  virtual void ClearSite(const std::string& name, Done done) = 0;

  // CookiesChanged: a cookie was set, changed or removed, by a page or through this object.
  Event<SiteData, void()> CookiesChanged;

 protected:
  void RaiseCookiesChanged() { CookiesChanged.emit(); }
};

}  // namespace browser

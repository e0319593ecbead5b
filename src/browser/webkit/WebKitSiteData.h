// The run's cookies and site storage over the web context's WebKitWebsiteDataManager and its
// WebKitCookieManager. The layer's commons hold it: cookies belong to the context, not to a view.
#pragma once

#include "browser/SiteData.h"
#include "browser/webkit/GObjectRef.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

namespace browser::webkit {

class WebKitSiteData final : public SiteData {
 public:
  explicit WebKitSiteData(WebKitWebsiteDataManager* manager);
  ~WebKitSiteData() override;

  void Cookies(std::function<void(std::vector<Cookie>)> answer) override;
  void AddCookies(const std::vector<Cookie>& cookies, Done done) override;
  void DeleteCookies(const std::vector<Cookie>& cookies, Done done) override;
  void ClearCookies(Done done) override;
  void StorageSites(std::function<void(std::vector<StorageSite>)> answer) override;
  void ClearSite(const std::string& name, Done done) override;

  // Adds the cookies and returns once the engine holds them, so that the run's first request
  // carries them. Throws Error with the engine's reason, or when it does not answer in time.
  void Seed(const std::vector<Cookie>& cookies);

 private:
  static void CookieManagerChanged(WebKitCookieManager* manager, gpointer self);
  // Calls `each` with a SoupCookie of each cookie and what to call when the engine answers;
  // `done` follows the last answer, with the first failure.
  struct Batch;
  void ForEachCookie(const std::vector<Cookie>& cookies, Done done,
                     void (*start)(WebKitCookieManager*, SoupCookie*, GCancellable*,
                                   GAsyncReadyCallback, gpointer),
                     gboolean (*finish)(WebKitCookieManager*, GAsyncResult*, GError**));

  GObjectRef<WebKitWebsiteDataManager> manager_;
  WebKitCookieManager* cookie_manager_;   // the data manager's
  GObjectRef<GCancellable> cancellable_;  // cancels the calls still out when we go
  // Answers come only while this lives: the calls hold it weakly.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace browser::webkit

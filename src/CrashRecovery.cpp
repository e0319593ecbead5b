/*
 * Decides between reloading a crashed page and showing an error page, and builds that page's HTML.
 */
#include "CrashRecovery.h"

#include "browser/ErrorPage.h"

namespace crash_recovery {

Action ReloadRule::PageCrashed(const std::string& url) {
  // Crashes at A, A, A give reload, error page, reload: showing the error page disarms the rule.
  if (armed_ && url == reloaded_) {
    armed_ = false;
    reloaded_.clear();
    return Action::ShowErrorPage;
  }
  armed_ = true;
  reloaded_ = url;
  return Action::Reload;
}

std::string ErrorPage(const std::string& url, const std::string& what) {
  // Escaped so that markup characters in the address show as text.
  const std::string address = browser::EscapeHtml(url);
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法显示网页</title>"
         "</head><body><h1>无法显示网页</h1><p>" +
         browser::EscapeHtml(what) + "</p><p>地址：" + address +
         "</p><p>点击“刷新”可再次打开此网页。</p></body></html>";
}

}  // namespace crash_recovery

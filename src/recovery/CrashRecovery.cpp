/*
 * Chooses between a reload and the error page by remembering just the last reloaded address, so a
 * crash at another address in between earns the first one a new reload.
 */
#include "recovery/CrashRecovery.h"

#include "browser/StandInPage.h"

namespace crash_recovery {

Action ReloadRule::PageCrashed(const std::string& url) {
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
  return browser::StandInPage("无法显示网页", "无法显示网页")
      .Paragraph(what)
      .Address(url)
      .Paragraph("点击“刷新”可再次打开此网页。")
      .Html();
}

}  // namespace crash_recovery

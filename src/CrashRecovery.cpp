#include "CrashRecovery.h"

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

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string ErrorPage(const std::string& url, const std::string& what) {
  const std::string address = EscapeHtml(url);
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法显示网页</title>"
         "</head><body><h1>无法显示网页</h1><p>" +
         EscapeHtml(what) + "</p><p>地址：" + address +
         "</p><p>点击“刷新”可再次打开此网页。</p></body></html>";
}

}  // namespace crash_recovery

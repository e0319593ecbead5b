// What the main window does when a page's process has gone: reload a page once, and show a
// page of its own when the same page goes down again, so that a page that always crashes does
// not keep the browser reloading it.
#pragma once

#include <string>

namespace crash_recovery {

enum class Action { Reload, ShowErrorPage };

class ReloadRule {
 public:
  // The page at `url` has lost its process. The first time it is reloaded; when the page that
  // was reloaded last goes down again, the error page is shown instead, and the rule starts
  // over for that address (a reload the user asks for gets its one retry again).
  Action PageCrashed(const std::string& url);

 private:
  std::string reloaded_;
  bool armed_ = false;
};

// A plain page of the program's own that names the address and says what happened; both are
// shown as text.
std::string ErrorPage(const std::string& url, const std::string& what);

}  // namespace crash_recovery

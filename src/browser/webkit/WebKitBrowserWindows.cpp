#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"

namespace browser::webkit {

GtkWidget* WebKitBrowser::ViewCreate(WebKitWebView*, WebKitNavigationAction* action,
                                     gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string url = uri && *uri ? uri : "about:blank";
  GtkWidget* created = nullptr;
  // The engine wants the answer now, so this cannot wait for the queue's turn: the events that
  // wait are delivered first, and inside a nested main loop of a handler it comes at once.
  Guarded([&] {
    const auto link = browser->link_;
    browser->queue_.Flush();
    if (link->browser) created = browser->NewWindowRequested(url);
  });
  return created;
}

GtkWidget* WebKitBrowser::NewWindowRequested(const std::string& url) {
  DispatchPtr target;
  bool cancel = false;
  const auto link = link_;
  RaiseNewWindow2(target, cancel);
  if (!link->browser || cancel) return nullptr;
  if (target) {
    const auto application = std::dynamic_pointer_cast<ApplicationDispatch>(target);
    WebKitBrowser* other = application ? application->Browser() : nullptr;
    if (!other) throw Error("新窗口指定的浏览器不可用。");
    other->Load(url);
    return nullptr;
  }
  return layer_->popups->Open(view_.get());
}

}  // namespace browser::webkit

#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <glibmm/main.h>

namespace browser::webkit {

namespace {

// How long a page may take to answer before it counts as unresponsive (the engine's own
// measure).
constexpr unsigned kAnswerTimeoutMs = 3000;

}  // namespace

void WebKitBrowser::CheckResponsive() {
  if (ping_out_) return;
  ping_out_ = true;
  ping_timeout_ = Glib::signal_timeout().connect(
      [this] {
        ping_timeout_ = {};
        Guarded([&] { PageUnresponsive(); });
        return false;
      },
      kAnswerTimeoutMs);
  auto link = std::make_unique<std::shared_ptr<WeakBrowser>>(link_);
  // In the layer's own world: the page can neither see nor hold up the question.
  webkit_web_view_evaluate_javascript(view_.get(), "0", -1, kWorld, nullptr, cancellable_.get(),
                                      &WebKitBrowser::PingAnswered, link.release());
}

void WebKitBrowser::PingAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<WeakBrowser>> link(
      static_cast<std::shared_ptr<WeakBrowser>*>(data));
  GErrorOwner error;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.Out())) {
    g_object_unref(value);
  }
  WebKitBrowser* browser = (*link)->browser;
  if (!browser) return;
  // An answer, or the end of the page's process: either way nothing waits any more.
  browser->ping_out_ = false;
  browser->ping_timeout_.disconnect();
  browser->unresponsive_ = false;
}

void WebKitBrowser::PageUnresponsive() {
  if (unresponsive_) return;
  unresponsive_ = true;
  queue_.Post([this] { RaiseUnresponsive(); });
}

void WebKitBrowser::ViewWebProcessTerminated(WebKitWebView*,
                                             WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const PageEnd end = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API       ? PageEnd::Terminated
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageEnd::OutOfMemory
                                                                           : PageEnd::Crashed;
  // The page is gone with its process; whatever was loading has ended.
  Guarded([&] {
    browser->unresponsive_ = false;
    browser->Deliver(browser->loads_.ProcessGone());
    browser->queue_.Post([browser, end] { browser->RaiseProcessTerminated(end); });
  });
}

void WebKitBrowser::ViewResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  // Only the change to unresponsive is an event; the engine's own timer decides it.
  auto* browser = static_cast<WebKitBrowser*>(self);
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    browser->unresponsive_ = false;
    return;
  }
  Guarded([&] { browser->PageUnresponsive(); });
}

}  // namespace browser::webkit

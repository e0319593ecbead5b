#include "browser/webkit/WebKitBrowserRecovery.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <glibmm/main.h>

#include <memory>
#include <utility>

namespace browser::webkit {

namespace {

// How long a page may take to answer before it counts as unresponsive (the engine's own
// measure).
constexpr unsigned kAnswerTimeoutMs = 3000;

using Link = std::shared_ptr<Recovery* const>;

}  // namespace

Recovery::Recovery(WebKitWebView* view, GCancellable* cancellable, Told told)
    : view_(view), cancellable_(cancellable), told_(std::move(told)) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&Recovery::ViewWebProcessTerminated),
                   this);
  g_signal_connect(view_, "notify::is-web-process-responsive",
                   G_CALLBACK(&Recovery::ViewResponsiveChanged), this);
}

Recovery::~Recovery() {
  ping_timeout_.disconnect();
  g_signal_handlers_disconnect_by_data(view_, this);
}

void Recovery::CheckResponsive() {
  if (!page_.Ask()) return;
  ping_timeout_ = Glib::signal_timeout().connect(
      [this] {
        ping_timeout_ = {};
        Guarded([&] { PageUnresponsive(); });
        return false;
      },
      kAnswerTimeoutMs);
  auto link = std::make_unique<Link>(link_.Get());
  // In the layer's own world: the page can neither see nor hold up the question.
  webkit_web_view_evaluate_javascript(view_, "0", -1, kWorld, nullptr, cancellable_,
                                      &Recovery::PingAnswered, link.release());
}

void Recovery::PingAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Link> link(static_cast<Link*>(data));
  GErrorOwner error;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.Out())) {
    g_object_unref(value);
  }
  Recovery* recovery = **link;
  if (!recovery) return;
  // An answer, or the end of the page's process: either way nothing waits any more.
  recovery->page_.Answered();
  recovery->ping_timeout_.disconnect();
}

void Recovery::PageUnresponsive() {
  if (page_.Unanswered()) told_.unresponsive();
}

void Recovery::ViewWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self) {
  auto* recovery = static_cast<Recovery*>(self);
  using PageEnd = Browser::PageEnd;
  const PageEnd end = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API       ? PageEnd::Terminated
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageEnd::OutOfMemory
                                                                           : PageEnd::Crashed;
  // The page is gone with its process; whatever was loading has ended.
  Guarded([&] {
    recovery->page_.Answering();
    recovery->told_.process_gone(end);
  });
}

void Recovery::ViewResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  // Only the change to unresponsive is an event; the engine's own timer decides it.
  auto* recovery = static_cast<Recovery*>(self);
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    recovery->page_.Answering();
    return;
  }
  Guarded([&] { recovery->PageUnresponsive(); });
}

}  // namespace browser::webkit

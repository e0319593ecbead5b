/*
 * Turns the engine's signals about navigation, load progress, hovered links, history and messages
 * from the page's process into the control's state and events. The static handlers get the control
 * as their user data. Load steps go to `loads_`, whose results are delivered, while `failures_`,
 * the network log and the load report hear of the same steps. Events are raised from steps posted
 * to `queue_`, not inside the signal. Raising one may end the control, so a step that goes on
 * afterwards keeps its own copy of the link and tests it first.
 */
#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"
#include "browser/webkit/PageReportCodec.h"

#include <utility>

namespace browser::webkit {

namespace {

constexpr long kReportedText = 500;  // characters of a console error in the load report

}  // namespace

// TRUE tells the engine that the decision is answered here, at once or later; the navigation waits
// until use or ignore is called on it.
gboolean WebKitBrowser::ViewDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  // New-window requests go on to `create`.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    browser->downloads_.DecideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The error page's buttons: never a page to load, and no navigation of the control's.
  if (uri && IsErrorPageAddress(uri)) {
    webkit_policy_decision_ignore(decision);
    Guarded([&] {
      if (auto pressed = ErrorPageActionOf(uri)) {
        // Pressing a button may load an address again, so it is handled as a queued step, after
        // the decision for the button's own address has been ignored.
        browser->queue_.Post(
            [browser, pressed = std::move(*pressed)] { browser->failures_.Acted(pressed); });
      }
    });
    return TRUE;
  }
  // Held, so that the decision can wait for a step that is queued.
  auto held = GObjectRef<WebKitPolicyDecision>::Share(decision);
  Guarded([&] {
    // The address is copied, since `uri` belongs to the decision's request.
    browser->queue_.Post([browser, held, url = std::string(uri ? uri : "")] {
      const auto link = browser->link_;
      const bool cancel = browser->RaiseBeforeNavigate2(url);
      // Raising the event may have ended the control. Then only `loads_` is skipped: the held
      // decision must still be answered, or the navigation would stay pending.
      if (link->browser) browser->loads_.Decided(url, cancel);
      if (cancel) {
        webkit_policy_decision_ignore(held.get());
      } else {
        webkit_policy_decision_use(held.get());
      }
    });
  });
  return TRUE;
}

void WebKitBrowser::ViewLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    switch (event) {
      case WEBKIT_LOAD_STARTED: {
        const char* uri = webkit_web_view_get_uri(view);
        // Kept for the commit, where `failures_` compares the address that the load started at
        // with the one it arrived at.
        browser->started_uri_ = uri ? uri : "";
        // Counts the redirects of one load: after two of them a failure is passed on with 2, and
        // the next start begins again at 0.
        browser->redirects_ = 0;
        browser->network_log_->LoadStarted(browser->started_uri_,
                                           browser->failures_.ErrorPageLoading());
        browser->report_->LoadStarted(browser->started_uri_, browser->failures_.ErrorPageLoading());
        browser->Deliver(browser->loads_.Started());
        break;
      }
      case WEBKIT_LOAD_COMMITTED: {
        const char* given = webkit_web_view_get_uri(view);
        browser->network_log_->Committed(given ? std::optional<std::string>(given) : std::nullopt,
                                         browser->failures_.ErrorPageLoading());
        browser->report_->Committed();
        browser->console_.PageBegan(given ? given : "");
        browser->prompts_.DocumentCommitted();
        const std::string uri = given ? given : "";
        // Asked before `loads_` hears of the commit: a document shown as a failure must be
        // recorded as failed, and the break keeps it from being recorded as committed too.
        if (const auto failed = browser->failures_.Committed(uri, browser->started_uri_)) {
          // Shown as a failed load: the page the engine took is replaced once its load ends.
          browser->loads_.Failed(*failed);
          break;
        }
        browser->loads_.Committed(uri);
        browser->Deliver({});
        break;
      }
      case WEBKIT_LOAD_FINISHED:
        // One read of the page's timing for both, where both want one.
        browser->resources_->Together([&] {
          browser->network_log_->LoadComplete();
          browser->report_->LoadComplete();
        });
        browser->Deliver(browser->loads_.Finished());
        // Last, because this is where the error page for a document shown as failed gets loaded;
        // the end of the failed load has to be delivered before that new load begins.
        browser->failures_.LoadFinished();
        break;
      case WEBKIT_LOAD_REDIRECTED: {
        ++browser->redirects_;
        const char* uri = webkit_web_view_get_uri(view);
        browser->report_->Redirected(uri ? uri : "");
        break;
      }
    }
  });
}

gboolean WebKitBrowser::ViewLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                       gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const bool shows_page = Failures::GetsErrorPage(error);
  Guarded([&] {
    const std::string url = uri ? uri : "";
    // The engine never began the document's resource: the report and the log get it here.
    if (IsContentBlockerError(error)) browser->Blocked(url, true);
    browser->report_->LoadFailed(error);
    // `loads_` gets the outcome before `failures_` loads the error page, so that the page's load
    // does not start while the failed one still counts as running. Cancelled and interrupted loads
    // get no page and count as stopped.
    if (shows_page) {
      browser->loads_.Failed(url);
    } else {
      browser->loads_.Stopped();
    }
    browser->failures_.LoadFailed(url, error, browser->redirects_);
  });
  return shows_page;  // the layer's error page instead of the engine's
}

void WebKitBrowser::ViewMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                           gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const char* link = webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  Guarded([&] {
    std::string text = link ? link : "";
    // The signal also comes for moves that change no link. Going from link A to plain text and on
    // to other plain text raises two events, A's address and then the empty text, and nothing for
    // the last move.
    if (text == browser->status_text_) return;
    browser->status_text_ = text;
    browser->queue_.Post(
        [browser, text = std::move(text)] { browser->RaiseStatusTextChange(text); });
  });
}

void WebKitBrowser::HistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                   gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  // Both states are read while the signal runs and carried by value, so the queued step reports
  // the history as it was at this change.
  const bool back = webkit_web_view_can_go_back(browser->view_.get());
  const bool forward = webkit_web_view_can_go_forward(browser->view_.get());
  Guarded([&] {
    browser->queue_.Post([browser, back, forward] {
      const auto link = browser->link_;
      browser->RaiseCommandStateChange(CSC_NAVIGATEBACK, back);
      // The first event may have ended the control, hence the test before the second.
      if (link->browser) browser->RaiseCommandStateChange(CSC_NAVIGATEFORWARD, forward);
    });
  });
}

gboolean WebKitBrowser::ExtensionMessage(WebKitWebView*, WebKitUserMessage* message,
                                         gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  bool ours = false;
  Guarded([&] {
    auto report = codec::Decode(webkit_user_message_get_name(message),
                                webkit_user_message_get_parameters(message));
    if (!report) return;
    // Set as soon as the message decodes, before it is handled. For a message that does not
    // decode, FALSE leaves it to other handlers.
    ours = true;
    browser->Reported(*report);
  });
  return ours;
}

// Sends each kind of report to the part that keeps it. Only document and frame reports lead to a
// delivery of load events here.
void WebKitBrowser::Reported(const PageReport& report) {
  if (const auto* document = std::get_if<DocumentReport>(&report)) {
    Deliver(loads_.Reported(*document));
  } else if (const auto* frame = std::get_if<FrameLoadReport>(&report)) {
    Deliver(loads_.Reported(*frame));
  } else if (std::holds_alternative<PageMadeReport>(report)) {
    // The process the load was going to has gone, and the load with it.
    if (const auto url = loads_.PageMade()) webkit_web_view_load_uri(view_.get(), url->c_str());
  } else if (const auto* error = std::get_if<ScriptErrorReport>(&report)) {
    scripts_.ErrorReported(*error);
  } else if (const auto* blocked = std::get_if<BlockedReport>(&report)) {
    Blocked(blocked->url, false);
  } else if (const auto* console = std::get_if<ConsoleReport>(&report)) {
    if (layer_->console_logs) console_.Reported(*console);
    // The load report's errors, as short as the report shows them.
    if (layer_->load_reports && console->level == ConsoleLevel::Error) {
      // A copy, because the console gets the report uncut: a message of 2000 characters goes there
      // whole and is cut to the limit of 500 only for the load report.
      ConsoleReport error = *console;
      error.message = CutText(error.message.c_str(), kReportedText);
      error.source = CutText(error.source.c_str(), kReportedText);
      report_->ConsoleReported(error);
    }
  }
}

// `document` is true when the top-level load itself was blocked, as found in ViewLoadFailed, and
// false for a resource reported from the page's process.
void WebKitBrowser::Blocked(const std::string& url, bool document) {
  report_->ResourceBlocked(url);
  network_log_->Blocked(url, document);
}

}  // namespace browser::webkit

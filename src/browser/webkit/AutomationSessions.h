// The WebDriver sessions of the layer's web context (WebKitWebDriver connects through the
// engine's inspector server): their name and version, the windows they ask for, their end.
#pragma once

#include "browser/Automation.h"

#include <webkit2/webkit2.h>

namespace browser::webkit {

class AutomationSessions {
 public:
  // Allows the context to be driven.
  explicit AutomationSessions(WebKitWebContext* context);
  ~AutomationSessions();
  AutomationSessions(const AutomationSessions&) = delete;
  AutomationSessions& operator=(const AutomationSessions&) = delete;

  void Serve(AutomationHost host) { host_ = std::move(host); }
  bool Running() const { return session_ != nullptr; }

 private:
  static void ContextAutomationStarted(WebKitWebContext* context, WebKitAutomationSession* session,
                                       gpointer self);
  static WebKitWebView* SessionCreateWebView(WebKitAutomationSession* session, gpointer self);
  // The context lets the session go when it ends.
  static void SessionGone(gpointer self, GObject* session);

  WebKitWebContext* context_;                   // outlives this
  WebKitAutomationSession* session_ = nullptr;  // watched, not held: the context holds it
  AutomationHost host_;
};

}  // namespace browser::webkit

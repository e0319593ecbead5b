/*
 * Follows the automation session of one web context and links it to the program's AutomationHost.
 * When the context reports a session, the handler watches it, gives it the host's name and
 * version, and answers its requests for views with windows the host opens. A weak reference tells
 * when the session is gone. The name and version are read as the session starts, so Serve has to
 * come before that.
 */
#include "browser/webkit/AutomationSessions.h"

#include "browser/Guard.h"
#include "browser/webkit/WebKitBrowser.h"

#include <glibmm/main.h>

#include <cstdio>
#include <utility>

namespace browser::webkit {
namespace {

struct Version {
  guint64 major = 0;
  guint64 minor = 0;
  guint64 micro = 0;
};

Version VersionOf(const std::string& text) {
  Version version;
  // Parts that do not parse keep their zero: "2.4" gives 2.4.0, and text without a leading number
  // gives 0.0.0.
  std::sscanf(text.c_str(), "%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT,
              &version.major, &version.minor, &version.micro);
  return version;
}

}  // namespace

AutomationSessions::AutomationSessions(WebKitWebContext* context) : context_(context) {
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started",
                   G_CALLBACK(&AutomationSessions::ContextAutomationStarted), this);
}

AutomationSessions::~AutomationSessions() {
  // Signal handlers and the weak reference carry a bare pointer to this object, so each must be
  // undone before it goes.
  g_signal_handlers_disconnect_by_data(context_, this);
  if (session_) {
    g_signal_handlers_disconnect_by_data(session_, this);
    g_object_weak_unref(G_OBJECT(session_), &AutomationSessions::SessionGone, this);
  }
}

void AutomationSessions::ContextAutomationStarted(WebKitWebContext*,
                                                  WebKitAutomationSession* session, gpointer self) {
  auto& sessions = *static_cast<AutomationSessions*>(self);
  Guarded([&] {
    // The engine allows one session at a time.
    if (sessions.session_) {
      // The earlier session may still be alive. Were its weak reference left in place, its end
      // would run SessionGone and clear session_ while that already points to the new one.
      g_signal_handlers_disconnect_by_data(sessions.session_, &sessions);
      g_object_weak_unref(G_OBJECT(sessions.session_), &AutomationSessions::SessionGone, &sessions);
    }
    sessions.session_ = session;
    g_object_weak_ref(G_OBJECT(session), &AutomationSessions::SessionGone, &sessions);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, sessions.host_.name.c_str());
    const Version version = VersionOf(sessions.host_.version);
    webkit_application_info_set_version(info, version.major, version.minor, version.micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(&AutomationSessions::SessionCreateWebView), &sessions);
    if (sessions.host_.session_changed) sessions.host_.session_changed(true);
  });
}

WebKitWebView* AutomationSessions::SessionCreateWebView(WebKitAutomationSession*, gpointer self) {
  auto& sessions = *static_cast<AutomationSessions*>(self);
  WebKitWebView* view = nullptr;
  // A new window or tab is a window of the program's own, with its controls and its events.
  Guarded([&] {
    if (!sessions.host_.open_window) return;
    // The cast gives null for a browser of another kind or for none, and the engine is then
    // answered with a null view.
    auto* browser = dynamic_cast<WebKitBrowser*>(sessions.host_.open_window());
    if (browser) view = browser->View();
  });
  return view;
}

void AutomationSessions::SessionGone(gpointer self, GObject*) {
  auto& sessions = *static_cast<AutomationSessions*>(self);
  // The object is already being disposed of, so the pointer is only cleared; unreferencing or
  // disconnecting here would be wrong.
  sessions.session_ = nullptr;
  // Told on the next turn: the engine is still letting the session go.
  Glib::signal_idle().connect_once([changed = sessions.host_.session_changed] {
    Guarded([&] {
      if (changed) changed(false);
    });
  });
}

}  // namespace browser::webkit

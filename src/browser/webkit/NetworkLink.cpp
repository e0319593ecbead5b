#include "browser/webkit/NetworkLink.h"

#include "browser/Guard.h"
#include "proxy/LinkProxy.h"

#include <string>
#include <utility>

namespace browser::webkit {

namespace {

// Puts navigator.onLine under the program's control in a window and its same-origin frames
// (once per document), sets whether the link is down, and gives every window whose state
// changed its event. Called with `offline`; the page's world runs it.
constexpr const char* kOnLineSwitch = R"JS(
(function keshieOnLine(offline, fire) {
  const switchIn = (w) => {
    const key = Symbol.for('keshie.offline');
    const proto = w.Navigator.prototype;
    if (!Object.prototype.hasOwnProperty.call(proto, key)) {
      const real = Object.getOwnPropertyDescriptor(proto, 'onLine');
      Object.defineProperty(proto, key, {value: {offline: false}});
      Object.defineProperty(proto, 'onLine', {
        configurable: true,
        enumerable: real.enumerable,
        get() { return proto[key].offline ? false : real.get.call(this); },
      });
    }
    const changed = proto[key].offline !== offline;
    proto[key].offline = offline;
    if (changed && fire) w.dispatchEvent(new w.Event(offline ? 'offline' : 'online'));
    for (let i = 0; i < w.frames.length; ++i) {
      try { switchIn(w.frames[i]); } catch (e) { /* another origin's frame */ }
    }
  };
  switchIn(window);
})
)JS";

std::string OnLineCall(bool offline, bool fire) {
  return std::string(kOnLineSwitch) + "(" + (offline ? "true" : "false") + ", " +
         (fire ? "true" : "false") + ");";
}

}  // namespace

NetworkLink::NetworkLink(WebKitWebsiteDataManager* manager) : manager_(manager) {}

NetworkLink::~NetworkLink() {
  for (WebKitWebView* view : std::set<WebKitWebView*>(views_)) Leave(view);
}

void NetworkLink::Set(const NetworkConditions& conditions) {
  const bool needed = conditions.throttle.has_value() || conditions.offline;
  if (needed && !proxy_) proxy_ = std::make_unique<proxy::LinkProxy>();
  if (proxy_) proxy_->Set(conditions.throttle, conditions.offline);
  if (conditions.offline != offline_) {
    offline_ = conditions.offline;
    for (WebKitWebView* view : views_) ScriptOffline(view, offline_);
  }
  if (needed) leave_when_idle_.reset();
  if (needed == in_path_) {
    TellPages();
    return;
  }
  // The network process ends every request under way as it takes new settings: while a view
  // loads, the proxy, which passes everything on unchanged now, stays in the path, and the link
  // leaves it once the views have been idle for a while.
  if (!needed && AnyViewLoading()) {
    if (!leave_when_idle_) leave_when_idle_.emplace(*this);
    TellPages();
    return;
  }
  leave_when_idle_.reset();
  Switch(needed);
}

bool NetworkLink::AnyViewLoading() const {
  for (WebKitWebView* view : views_) {
    if (webkit_web_view_is_loading(view)) return true;
  }
  return false;
}

NetworkLink::IdleLeave::IdleLeave(NetworkLink& link)
    : source_(g_timeout_add(kIdleBeforeLeaving, &IdleLeave::Check, &link)) {}

NetworkLink::IdleLeave::~IdleLeave() {
  if (source_) g_source_remove(source_);
}

gboolean NetworkLink::IdleLeave::Check(gpointer data) {
  auto& link = *static_cast<NetworkLink*>(data);
  // Idle at two looks in a row: a page that goes on to the next from its load is idle for a
  // moment only.
  IdleLeave& leave = *link.leave_when_idle_;
  const bool idle = !link.AnyViewLoading();
  const bool was_idle = std::exchange(leave.idle_before_, idle);
  if (!idle || !was_idle) return G_SOURCE_CONTINUE;
  Guarded([&] {
    leave.source_ = 0;  // ends with this call
    link.leave_when_idle_.reset();
    link.Switch(false);
  });
  return G_SOURCE_REMOVE;
}

void NetworkLink::Switch(bool into_path) {
  if (into_path) {
    // Loopback addresses too: a tester's local server is throttled like any other.
    WebKitNetworkProxySettings* settings =
        webkit_network_proxy_settings_new(proxy_->Address().c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(
        manager_, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
  } else {
    // The engine's own choice, as before any condition: the desktop's proxy settings.
    webkit_website_data_manager_set_network_proxy_settings(
        manager_, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
  }
  in_path_ = into_path;
  ++switches_pending_;
  // The network process takes the new settings in its own time: a page that fetches from its
  // `online` handler at once must not still find the proxy refusing, nor one that fetches from
  // its `offline` handler the real network. A fetch of the network process's data, asked after
  // the settings on the same channel, answers once it has taken them; then the pages hear of it.
  webkit_website_data_manager_fetch(
      manager_, WEBKIT_WEBSITE_DATA_COOKIES, nullptr,
      +[](GObject* manager, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<NetworkLink*>> weak(
            static_cast<std::weak_ptr<NetworkLink*>*>(data));
        GList* found = webkit_website_data_manager_fetch_finish(
            WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
        for (GList* item = found; item; item = item->next) {
          webkit_website_data_unref(static_cast<WebKitWebsiteData*>(item->data));
        }
        g_list_free(found);
        if (const auto self = weak->lock()) {
          NetworkLink& link = **self;
          --link.switches_pending_;
          Guarded([&] { link.TellPages(); });
          if (link.switches_pending_ == 0) {
            for (auto& load : std::exchange(link.waiting_, {})) Guarded(load);
          }
        }
      },
      new std::weak_ptr<NetworkLink*>(self_));
}

void NetworkLink::WhenReady(std::function<void()> load) {
  if (switches_pending_ > 0) {
    waiting_.push_back(std::move(load));
  } else {
    load();
  }
}

void NetworkLink::TellPages() {
  // A switch on its way tells them once it has landed.
  if (switches_pending_ > 0 || pages_offline_ == offline_) return;
  pages_offline_ = offline_;
  const std::string call = OnLineCall(offline_, true);
  for (WebKitWebView* view : views_) {
    webkit_web_view_evaluate_javascript(view, call.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
}

void NetworkLink::ScriptOffline(WebKitWebView* view, bool offline) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (!offline_script_) {
    offline_script_.reset(webkit_user_script_new(
        OnLineCall(true, false).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  }
  if (offline) {
    webkit_user_content_manager_add_script(content, offline_script_.get());
  } else {
    webkit_user_content_manager_remove_script(content, offline_script_.get());
  }
}

void NetworkLink::Join(WebKitWebView* view) {
  views_.insert(view);
  // Before the view's prompts: a login that the program's proxy asks for is never shown.
  g_signal_connect(view, "authenticate", G_CALLBACK(&NetworkLink::ViewAuthenticate), this);
  if (offline_) ScriptOffline(view, true);
}

void NetworkLink::Leave(WebKitWebView* view) {
  if (!views_.erase(view)) return;
  g_signal_handlers_disconnect_by_data(view, this);
}

gboolean NetworkLink::ViewAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                       gpointer self) {
  const auto& link = *static_cast<NetworkLink*>(self);
  if (!webkit_authentication_request_is_for_proxy(request) || !link.proxy_) return FALSE;
  // Another proxy's login (the desktop's, once ours is out of the path) is the user's to give.
  if (g_strcmp0(webkit_authentication_request_get_host(request), "127.0.0.1") != 0 ||
      webkit_authentication_request_get_port(request) != static_cast<guint>(link.proxy_->Port())) {
    return FALSE;
  }
  Guarded([&] {
    if (webkit_authentication_request_is_retry(request)) {
      // Ours refused: asking again would only loop.
      webkit_authentication_request_cancel(request);
      return;
    }
    WebKitCredential* credential =
        webkit_credential_new(link.proxy_->User().c_str(), link.proxy_->Password().c_str(),
                              WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
  });
  return TRUE;
}

NetworkLink::Member::Member(NetworkLink& link, WebKitWebView* view, bool visible)
    : link_(visible ? &link : nullptr), view_(view) {
  if (link_) {
    link_->Join(view_);
    return;
  }
  // A hidden view's own website data starts with a copy of the context's proxy settings, which
  // may be the program's proxy then: it goes without one. (The engine's default mode, set again
  // on such a view, left some of its loads waiting 5 to 28 s.)
  if (link.in_path_) {
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_view_get_website_data_manager(view_), WEBKIT_NETWORK_PROXY_MODE_NO_PROXY,
        nullptr);
  }
}

NetworkLink::Member::~Member() {
  if (link_) link_->Leave(view_);
}

}  // namespace browser::webkit

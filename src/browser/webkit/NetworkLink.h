// The network that the layer's visible views share, as one link of one machine: slower through
// the program's own proxy, or none at all. Only while throttling or offline is the proxy set on
// the visible views' website data manager; with neither the manager has its usual settings and
// nothing of ours is in the path. The hidden views keep website data of their own, and with it
// the real network. Offline, the visible views' pages also see navigator.onLine false, through a
// user script in the page's world, and a page shown when the link goes down or comes back gets
// its `offline` or `online` event.
#pragma once

#include "browser/NetworkConditions.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace proxy {
class LinkProxy;
}

namespace browser::webkit {

class NetworkLink {
 public:
  // `manager`: the visible views' website data.
  explicit NetworkLink(WebKitWebsiteDataManager* manager);
  ~NetworkLink();
  NetworkLink(const NetworkLink&) = delete;
  NetworkLink& operator=(const NetworkLink&) = delete;

  // Holds from the next request of every visible view. Blocked requests are not this link's.
  void Set(const NetworkConditions& conditions);
  bool Offline() const { return offline_; }
  // Runs `load` once the network process has taken the proxy settings given so far: now, or
  // when the last switch has landed. Taking them ends every request it has under way, so a
  // load begun before then may be lost.
  void WhenReady(std::function<void()> load);

  // A view's place on the link for its life: a visible view's proxy logins are answered and its
  // pages see the link's state; a hidden view has none of it.
  class Member {
   public:
    Member(NetworkLink& link, WebKitWebView* view, bool visible);
    ~Member();
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;
    bool Offline() const { return link_ && link_->Offline(); }
    // The layer's conditions, given through a visible view; a hidden one ignores them.
    void Set(const NetworkConditions& conditions) {
      if (link_) link_->Set(conditions);
    }
    // A hidden view's loads never wait: its website data keeps its own settings.
    void WhenReady(std::function<void()> load) {
      if (link_) {
        link_->WhenReady(std::move(load));
      } else {
        load();
      }
    }

   private:
    NetworkLink* link_;
    WebKitWebView* view_;
  };

 private:
  static gboolean ViewAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                   gpointer self);
  void Join(WebKitWebView* view);
  void Leave(WebKitWebView* view);
  // The offline script in the view's pages from their next document on, or out of them.
  void ScriptOffline(WebKitWebView* view, bool offline);
  // The pages shown in the views told of the link's state, if it changed since they were told.
  void TellPages();
  // Gives the network process the proxy settings that put the program's proxy into the views'
  // path or take it out.
  void Switch(bool into_path);
  bool AnyViewLoading() const;

  // Takes the proxy out of the path once no view has been loading at two looks in a row.
  class IdleLeave {
   public:
    explicit IdleLeave(NetworkLink& link);
    ~IdleLeave();
    IdleLeave(const IdleLeave&) = delete;
    IdleLeave& operator=(const IdleLeave&) = delete;

   private:
    static gboolean Check(gpointer link);
    guint source_;
    bool idle_before_ = false;
  };
  static constexpr guint kIdleBeforeLeaving = 500;  // ms between looks

  WebKitWebsiteDataManager* manager_;
  // Made when a condition first needs it, kept for the run.
  std::unique_ptr<proxy::LinkProxy> proxy_;
  bool in_path_ = false;
  bool offline_ = false;
  bool pages_offline_ = false;  // what the views' pages were told last
  int switches_pending_ = 0;    // proxy settings given that the network process may not have yet
  // For the engine's answers that may come after the link has gone.
  std::shared_ptr<NetworkLink*> self_ = std::make_shared<NetworkLink*>(this);
  // A boxed type of the engine's, not a GObject.
  std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> offline_script_{
      nullptr, &webkit_user_script_unref};
  std::set<WebKitWebView*> views_;
  std::vector<std::function<void()>> waiting_;  // loads asked for while a switch is on its way
  // Due while no condition needs the proxy but it stays in the path for a view's load.
  std::optional<IdleLeave> leave_when_idle_;
};

}  // namespace browser::webkit

// What the proxy's requests and tunnels share: the server, the session that forwards, the
// link's buckets and latency, and the open tunnels. Every callback of theirs holds it, so it
// outlives the proxy until the last of them has run.
#pragma once

#include "browser/GlibOwners.h"
#include "proxy/TokenBucket.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace proxy {

class Tunnel;

struct ProxyCore {
  browser::GObjectOwner<SoupServer> server;
  // The proxy's login (Proxy-Authorization, Basic), checked as each request's headers come.
  browser::GObjectOwner<SoupAuthDomain> login;
  browser::GObjectOwner<SoupSession> session;
  browser::GObjectOwner<GSocketClient> sockets;
  int port = 0;
  std::string user;
  std::string password;
  TokenBucket down;
  TokenBucket up;
  std::chrono::milliseconds latency{0};
  bool offline = false;
  bool closed = false;  // the proxy is gone
  // What the requests under way are cancelled with when the link goes down; a new one then.
  browser::GObjectOwner<GCancellable> cancellable;
  std::set<std::shared_ptr<Tunnel>> tunnels;

  void CloseTunnels();
};

// Runs `fn` on the main context after `delay` (on its next turn when zero), guarded.
void After(std::chrono::steady_clock::duration delay, std::function<void()> fn);

// A GIO completion that runs `fn` (guarded) with the source and the result; pass the pair as
// the callback and its data.
using Ready = std::function<void(GObject*, GAsyncResult*)>;
void ReadyCalled(GObject* source, GAsyncResult* result, gpointer ready);
inline gpointer ReadyData(Ready fn) {
  return new Ready(std::move(fn));
}

// Ends the client's connection of `message` without an answer (or the rest of one): to the
// client, the network failed. `paused`: the proxy holds the message paused.
void DropConnection(SoupServerMessage* message, bool paused);

// A plain request: forwarded once the latency has passed, its upload streaming through the up
// bucket and the answer back through the down bucket. `streamed`: called as the headers have
// come, the body still to be read; otherwise the request has been read whole.
void Forward(const std::shared_ptr<ProxyCore>& core, SoupServerMessage* message, bool streamed);
// For the request's whole arrival: true when the request was forwarded as its headers came.
bool ForwardedAlready(SoupServerMessage* message);
// A CONNECT: the connection to the host is opened after the latency, and then the client's
// connection is taken from the server and relayed both ways.
void OpenTunnel(const std::shared_ptr<ProxyCore>& core, SoupServerMessage* message);
// A plain request that asks to upgrade its connection (Connection: Upgrade, as a WebSocket's
// opening does).
bool AsksUpgrade(SoupServerMessage* message);
// Such a request: after the latency it goes to the host on a connection of its own, which the
// client's connection is then relayed to and from as a tunnel's is.
void PassUpgrade(const std::shared_ptr<ProxyCore>& core, SoupServerMessage* message);

}  // namespace proxy

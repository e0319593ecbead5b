// A proxy for HTTP of the program's own on 127.0.0.1 that stands for a link of a given speed,
// or for none: plain requests are forwarded through a session of its own (which keeps its
// connections alive), HTTPS passes as CONNECT tunnels relayed byte for byte, never decrypted.
// Everything it carries shares one bucket each way, as one link would, and every request and
// every tunnel's opening waits the link's latency first. Offline, it refuses every request and
// tunnel by closing the connection, as a machine without a network fails. Only clients that
// send its credential (a user and password made for this proxy) are served; others get 407.
#pragma once

#include "browser/NetworkConditions.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace proxy {

struct ProxyCore;

class LinkProxy {
 public:
  // Listens on a free port of 127.0.0.1; throws std::runtime_error when it cannot.
  LinkProxy();
  // Closes its tunnels and ends what it still carries.
  ~LinkProxy();
  LinkProxy(const LinkProxy&) = delete;
  LinkProxy& operator=(const LinkProxy&) = delete;

  int Port() const;
  // "http://127.0.0.1:PORT", without the credential.
  std::string Address() const;
  const std::string& User() const;
  const std::string& Password() const;

  // The link from now on: the rates at once, the latency from the next request or tunnel.
  // None: no limit. Going offline ends every tunnel and request under way.
  void Set(const std::optional<browser::Throttle>& throttle, bool offline);
  // The tunnels open now.
  std::size_t Tunnels() const;

 private:
  std::shared_ptr<ProxyCore> core_;
};

}  // namespace proxy

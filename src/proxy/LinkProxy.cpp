#include "proxy/LinkProxy.h"

#include "browser/Guard.h"
#include "proxy/ProxyCore.h"

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>

namespace proxy {

namespace {

using Clock = std::chrono::steady_clock;

// The credential's secret: 128 bits from the system's random source.
std::string RandomSecret() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (int word = 0; word < 4; ++word) {
    const std::uint32_t bits = random();
    for (int nibble = 0; nibble < 8; ++nibble) secret += kHex[(bits >> (4 * nibble)) & 0xf];
  }
  return secret;
}

// Whether two texts are the same, in a time that does not tell where they differ.
bool SameSecret(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size()) return false;
  unsigned char differs = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    differs |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return differs == 0;
}

gboolean CredentialGiven(SoupAuthDomain*, SoupServerMessage*, const char* user,
                         const char* password, gpointer core) {
  const auto& proxy = *static_cast<const ProxyCore*>(core);
  bool given = false;
  browser::Guarded([&] {
    given =
        user && password && SameSecret(user, proxy.user) && SameSecret(password, proxy.password);
  });
  return given;
}

// Whether the request is for the proxy itself rather than for a server behind it.
bool ForThisProxy(const ProxyCore& core, GUri* uri) {
  const char* host = g_uri_get_host(uri);
  if (!host || !*host) return true;
  const std::string name(host);
  return g_uri_get_port(uri) == core.port &&
         (name == "127.0.0.1" || name == "localhost" || name == "::1" || name == "[::1]");
}

void ServeRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                  gpointer weak) {
  browser::Guarded([&] {
    const auto core = static_cast<std::weak_ptr<ProxyCore>*>(weak)->lock();
    if (!core || core->closed || core->offline) {
      DropConnection(message, false);
      return;
    }
    if (ForwardedAlready(message)) return;
    GUri* uri = soup_server_message_get_uri(message);
    if (!uri || ForThisProxy(*core, uri)) {
      soup_server_message_set_status(message, SOUP_STATUS_BAD_REQUEST, nullptr);
      return;
    }
    if (soup_server_message_get_method(message) == SOUP_METHOD_CONNECT) {
      OpenTunnel(core, message);
    } else if (const char* scheme = g_uri_get_scheme(uri);
               AsksUpgrade(message) &&
               (g_strcmp0(scheme, "http") == 0 || g_strcmp0(scheme, "ws") == 0)) {
      // libsoup's clients name a WebSocket's address as it is, ws: and all.
      PassUpgrade(core, message);
    } else if (g_strcmp0(scheme, "http") == 0) {
      Forward(core, message, false);
    } else {
      soup_server_message_set_status(message, SOUP_STATUS_NOT_IMPLEMENTED, nullptr);
    }
  });
}

// Every request as its headers come: without the credential it is refused (407), and one with a
// body is forwarded now, so that its body streams to the server at the up rate. The login is
// checked here rather than by the server: once a server's own login check has let a request
// through, the server calls no handler before the body's end.
void EarlyRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                  gpointer weak) {
  browser::Guarded([&] {
    const auto core = static_cast<std::weak_ptr<ProxyCore>*>(weak)->lock();
    if (!core) return;
    if (char* user = soup_auth_domain_accepts(core->login.get(), message)) {
      g_free(user);
    } else {
      soup_auth_domain_challenge(core->login.get(), message);
      return;
    }
    if (core->closed || core->offline) return;
    if (soup_server_message_get_method(message) == SOUP_METHOD_CONNECT) return;
    GUri* uri = soup_server_message_get_uri(message);
    if (!uri || ForThisProxy(*core, uri) || g_strcmp0(g_uri_get_scheme(uri), "http") != 0 ||
        AsksUpgrade(message)) {
      return;
    }
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    const auto encoding = soup_message_headers_get_encoding(headers);
    const bool body =
        encoding == SOUP_ENCODING_CHUNKED || (encoding == SOUP_ENCODING_CONTENT_LENGTH &&
                                              soup_message_headers_get_content_length(headers) > 0);
    if (body) Forward(core, message, true);
  });
}

struct TimerCall {
  std::function<void()> fn;
};

gboolean TimerFired(gpointer call) {
  browser::Guarded([&] { static_cast<TimerCall*>(call)->fn(); });
  return G_SOURCE_REMOVE;
}

}  // namespace

void After(Clock::duration delay, std::function<void()> fn) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms > 0 ? ms : 0), &TimerFired,
                     new TimerCall{std::move(fn)},
                     [](gpointer call) { delete static_cast<TimerCall*>(call); });
}

void ReadyCalled(GObject* source, GAsyncResult* result, gpointer ready) {
  const std::unique_ptr<Ready> fn(static_cast<Ready*>(ready));
  browser::Guarded([&] { (*fn)(source, result); });
}

void DropConnection(SoupServerMessage* message, bool paused) {
  // Shut both ways, the socket gives the client the connection's end with nothing more on it,
  // and the server ends the message as it ends any whose client went. (Taking the connection
  // from the server is for its answer's end only: in the middle it leaves the server's
  // references wrong.)
  if (GSocket* socket = soup_server_message_get_socket(message)) {
    g_socket_shutdown(socket, TRUE, TRUE, nullptr);
  }
  if (soup_server_message_get_status(message) == 0) {
    soup_server_message_set_status(message, SOUP_STATUS_SERVICE_UNAVAILABLE, nullptr);
  }
  if (paused) {
    soup_message_body_complete(soup_server_message_get_response_body(message));
    soup_server_message_unpause(message);
  }
}

LinkProxy::LinkProxy() : core_(std::make_shared<ProxyCore>()) {
  ProxyCore& core = *core_;
  core.user = "keshie";
  core.password = RandomSecret();
  core.cancellable.reset(g_cancellable_new());
  core.server.reset(soup_server_new(nullptr, nullptr));
  core.login.reset(soup_auth_domain_basic_new("realm", "KeshIE", "proxy", TRUE, nullptr));
  soup_auth_domain_basic_set_auth_callback(core.login.get(), &CredentialGiven, core_.get(),
                                           nullptr);
  soup_server_add_handler(
      core.server.get(), nullptr, &ServeRequest, new std::weak_ptr<ProxyCore>(core_),
      [](gpointer weak) { delete static_cast<std::weak_ptr<ProxyCore>*>(weak); });
  soup_server_add_early_handler(
      core.server.get(), nullptr, &EarlyRequest, new std::weak_ptr<ProxyCore>(core_),
      [](gpointer weak) { delete static_cast<std::weak_ptr<ProxyCore>*>(weak); });
  browser::GErrorOwner error;
  if (!soup_server_listen_local(core.server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.Out())) {
    throw std::runtime_error(std::string("代理无法监听：") + error->message);
  }
  GSList* uris = soup_server_get_uris(core.server.get());
  if (uris) core.port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  if (core.port <= 0) throw std::runtime_error("代理没有端口");

  // A relay: what the client and the server say passes as it is, so the session decodes
  // nothing, follows no redirect and answers no login of its own.
  core.session.reset(
      soup_session_new_with_options("max-conns", 64, "max-conns-per-host", 16, nullptr));
  soup_session_remove_feature_by_type(core.session.get(), SOUP_TYPE_CONTENT_DECODER);
  soup_session_remove_feature_by_type(core.session.get(), SOUP_TYPE_AUTH_MANAGER);
  core.sockets.reset(g_socket_client_new());
}

LinkProxy::~LinkProxy() {
  ProxyCore& core = *core_;
  core.closed = true;
  g_cancellable_cancel(core.cancellable.get());
  core.CloseTunnels();
  soup_server_disconnect(core.server.get());
  soup_session_abort(core.session.get());
}

int LinkProxy::Port() const {
  return core_->port;
}

std::string LinkProxy::Address() const {
  return "http://127.0.0.1:" + std::to_string(core_->port);
}

const std::string& LinkProxy::User() const {
  return core_->user;
}

const std::string& LinkProxy::Password() const {
  return core_->password;
}

void LinkProxy::Set(const std::optional<browser::Throttle>& throttle, bool offline) {
  ProxyCore& core = *core_;
  const auto now = Clock::now();
  const auto rate = [](int kbits) {
    return kbits > 0 ? static_cast<std::uint64_t>(kbits) * 1000 / 8 : 0;
  };
  core.down.SetRate(throttle ? rate(throttle->down_kbits) : 0, now);
  core.up.SetRate(throttle ? rate(throttle->up_kbits) : 0, now);
  core.latency = std::chrono::milliseconds(throttle ? throttle->latency_ms : 0);
  if (offline && !core.offline) {
    g_cancellable_cancel(core.cancellable.get());
    core.cancellable.reset(g_cancellable_new());
    core.CloseTunnels();
  }
  core.offline = offline;
}

std::size_t LinkProxy::Tunnels() const {
  return core_->tunnels.size();
}

}  // namespace proxy

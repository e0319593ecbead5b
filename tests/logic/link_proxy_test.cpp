// The proxy between a libsoup client and a libsoup server of the test's own, both on
// 127.0.0.1, on the default main context.
#include "browser/GlibOwners.h"
#include "proxy/LinkProxy.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using browser::GErrorOwner;
using browser::GObjectOwner;
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!done()) g_usleep(200);
  }
  return true;
}

// In sanitized builds TLS and the relay run several times slower, and the leak checker's tracer
// crashes at exit while it stops the threads that the tunnels' connections leave in GIO's pool:
// the upper bounds allow for the first, and a test with tunnels skips the check at its exit.
#ifdef __SANITIZE_ADDRESS__
constexpr int kSlower = 4;
bool tunnels_made = false;
void TunnelsMade() {
  tunnels_made = true;
}
#else
constexpr int kSlower = 1;
void TunnelsMade() {}
#endif

std::string Bytes(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 23);
  return body;
}

// The origin: /bytes?n=N answers N bytes, /upload the size of the body it got, /peer the
// client's address as the server sees it; a WebSocket at /ws sends each text message back,
// but "bytes:N", which it answers with N bytes.
class Origin {
 public:
  explicit Origin(bool https = false) {
    if (https) {
      const std::string folder = std::string(KESHIE_SOURCE_DIR) + "/tests/fixtures/tls/";
      GErrorOwner error;
      GTlsCertificate* certificate = g_tls_certificate_new_from_files(
          (folder + "test-server.crt").c_str(), (folder + "test-server.key").c_str(), error.Out());
      EXPECT_TRUE(certificate) << (error ? error->message : "");
      server_.reset(soup_server_new("tls-certificate", certificate, nullptr));
      g_object_unref(certificate);
    } else {
      server_.reset(soup_server_new(nullptr, nullptr));
    }
    soup_server_add_handler(server_.get(), nullptr, &Origin::Serve, this, nullptr);
    soup_server_add_websocket_handler(server_.get(), "/ws", nullptr, nullptr, &Origin::Opened, this,
                                      nullptr);
    GErrorOwner error;
    const auto options = static_cast<SoupServerListenOptions>(
        SOUP_SERVER_LISTEN_IPV4_ONLY | (https ? SOUP_SERVER_LISTEN_HTTPS : 0));
    EXPECT_TRUE(soup_server_listen_local(server_.get(), 0, options, error.Out()));
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    origin_ = std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
  }
  ~Origin() { soup_server_disconnect(server_.get()); }

  std::string Url(const std::string& path) const { return origin_ + path; }
  std::vector<std::string> peers;

 private:
  static void Serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                    gpointer self) {
    auto& origin = *static_cast<Origin*>(self);
    std::string body;
    if (g_str_equal(path, "/bytes")) {
      const char* n = query ? static_cast<const char*>(g_hash_table_lookup(query, "n")) : nullptr;
      body = Bytes(n ? std::stoul(n) : 0);
    } else if (g_str_equal(path, "/upload")) {
      body = std::to_string(soup_server_message_get_request_body(message)->length);
    } else if (g_str_equal(path, "/peer")) {
      GSocketAddress* peer = soup_server_message_get_remote_address(message);
      body = std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(peer)));
      origin.peers.push_back(body);
    }
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(),
                                     body.size());
  }

  static void Opened(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* socket,
                     gpointer self) {
    static_cast<Origin*>(self)->sockets_.emplace_back(
        SOUP_WEBSOCKET_CONNECTION(g_object_ref(socket)));
    g_signal_connect(
        socket, "message", G_CALLBACK(+[](SoupWebsocketConnection* socket, gint, GBytes* message) {
          gsize size = 0;
          const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
          const std::string text(data, size);
          if (text.rfind("bytes:", 0) == 0) {
            const std::string body = Bytes(std::stoul(text.substr(6)));
            soup_websocket_connection_send_binary(socket, body.data(), body.size());
          } else {
            soup_websocket_connection_send_text(socket, text.c_str());
          }
        }),
        nullptr);
  }

  GObjectOwner<SoupServer> server_;
  std::vector<GObjectOwner<SoupWebsocketConnection>> sockets_;
  int port_ = 0;
  std::string origin_;
};

// What came back: the status and the body, or the transport's error.
struct Answer {
  bool done = false;
  unsigned status = 0;
  std::string body;
  std::string error;
  Clock::duration took{};
  Clock::duration uploaded{};  // until the client had written the request's body
};

// A client that goes through the proxy, answering its login with `user` and `password` as the
// engine does (libsoup takes no credential from the proxy's address correctly: its retry asks
// the proxy for the proxy's own root).
class Client {
 public:
  Client(const proxy::LinkProxy& link, std::string user, std::string password)
      : user_(std::move(user)), password_(std::move(password)) {
    GProxyResolver* resolver = g_simple_proxy_resolver_new(link.Address().c_str(), nullptr);
    session_.reset(soup_session_new_with_options("proxy-resolver", resolver, nullptr));
    g_object_unref(resolver);
  }
  explicit Client(const proxy::LinkProxy& link) : Client(link, link.User(), link.Password()) {}

  // Starts the request; `answer` is filled in when it ends.
  std::shared_ptr<Answer> Start(const std::string& url, const std::string& upload = {}) {
    auto answer = std::make_shared<Answer>();
    SoupMessage* message = soup_message_new(upload.empty() ? "GET" : "POST", url.c_str());
    if (!upload.empty()) {
      GBytes* bytes = g_bytes_new(upload.data(), upload.size());
      soup_message_set_request_body_from_bytes(message, "application/octet-stream", bytes);
      g_bytes_unref(bytes);
    }
    g_signal_connect(message, "authenticate", G_CALLBACK(&Client::Authenticate), this);
    // The tests' own certificate, for this request only.
    g_signal_connect(
        message, "accept-certificate",
        G_CALLBACK(+[](SoupMessage*, GTlsCertificate*, GTlsCertificateFlags) { return TRUE; }),
        nullptr);
    struct Call {
      std::shared_ptr<Answer> answer;
      SoupMessage* message;
      Clock::time_point start;
    };
    auto* call = new Call{answer, message, Clock::now()};
    g_signal_connect(message, "wrote-body", G_CALLBACK(+[](SoupMessage*, gpointer data) {
                       auto& call = *static_cast<Call*>(data);
                       call.answer->uploaded = Clock::now() - call.start;
                     }),
                     call);
    soup_session_send_and_read_async(
        session_.get(), message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* session, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Call> call(static_cast<Call*>(data));
          GErrorOwner error;
          GBytes* bytes =
              soup_session_send_and_read_finish(SOUP_SESSION(session), result, error.Out());
          Answer& answer = *call->answer;
          answer.took = Clock::now() - call->start;
          if (bytes) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            answer.body.assign(data, size);
            answer.status = soup_message_get_status(call->message);
            g_bytes_unref(bytes);
          } else {
            answer.error = error->message;
          }
          g_object_unref(call->message);
          answer.done = true;
        },
        call);
    return answer;
  }

  // A WebSocket opened at the URL (ws: or wss:), or none; how long its opening took.
  GObjectOwner<SoupWebsocketConnection> OpenSocket(const std::string& url, Clock::duration& took) {
    std::string error;
    return OpenSocket(url, took, error);
  }
  GObjectOwner<SoupWebsocketConnection> OpenSocket(const std::string& url, Clock::duration& took,
                                                   std::string& error) {
    struct Call {
      bool done = false;
      GObjectOwner<SoupWebsocketConnection> socket;
      std::string error;
    } call;
    SoupMessage* message = soup_message_new("GET", url.c_str());
    g_signal_connect(message, "authenticate", G_CALLBACK(&Client::Authenticate), this);
    g_signal_connect(
        message, "accept-certificate",
        G_CALLBACK(+[](SoupMessage*, GTlsCertificate*, GTlsCertificateFlags) { return TRUE; }),
        nullptr);
    const auto start = Clock::now();
    soup_session_websocket_connect_async(
        session_.get(), message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* session, GAsyncResult* result, gpointer data) {
          auto& call = *static_cast<Call*>(data);
          GErrorOwner error;
          call.socket.reset(
              soup_session_websocket_connect_finish(SOUP_SESSION(session), result, error.Out()));
          if (error) call.error = error->message;
          call.done = true;
        },
        &call);
    EXPECT_TRUE(WaitFor([&] { return call.done; })) << url;
    took = Clock::now() - start;
    error = call.error + " (" + std::to_string(soup_message_get_status(message)) + ")";
    g_object_unref(message);
    return std::move(call.socket);
  }

  Answer Get(const std::string& url, const std::string& upload = {}) {
    const auto answer = Start(url, upload);
    EXPECT_TRUE(WaitFor([&] { return answer->done; })) << url;
    return *answer;
  }

 private:
  static gboolean Authenticate(SoupMessage*, SoupAuth* auth, gboolean retrying, gpointer self) {
    const auto& client = *static_cast<Client*>(self);
    if (soup_auth_is_for_proxy(auth) && !retrying) {
      soup_auth_authenticate(auth, client.user_.c_str(), client.password_.c_str());
    }
    return FALSE;
  }

  std::string user_;
  std::string password_;
  GObjectOwner<SoupSession> session_;
};

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// A time that the link's rate sets: never much less than it, and not much more, where a
// sanitized build on a busy machine is allowed more.
#define EXPECT_ABOUT(seconds, expected, margin)      \
  do {                                               \
    const double taken = (seconds);                  \
    EXPECT_GE(taken, (expected) - (margin));         \
    EXPECT_LE(taken, (expected) + (margin)*kSlower); \
  } while (false)

TEST(LinkProxy, ForwardsAtTheDownRate) {
  Origin origin;
  proxy::LinkProxy link;
  link.Set(browser::Throttle{0, 800, 0}, false);  // 100 kB/s
  Client client(link);
  const Answer answer = client.Get(origin.Url("/bytes?n=60000"));
  EXPECT_EQ(answer.status, 200u) << answer.error;
  EXPECT_TRUE(answer.body == Bytes(60000)) << answer.body.size();
  EXPECT_ABOUT(Seconds(answer.took), 0.58, 0.1);
}

TEST(LinkProxy, TwoRequestsShareOneLink) {
  Origin origin;
  proxy::LinkProxy link;
  link.Set(browser::Throttle{0, 800, 0}, false);
  Client client(link);
  const auto start = Clock::now();
  const auto first = client.Start(origin.Url("/bytes?n=40000"));
  const auto second = client.Start(origin.Url("/bytes?n=40000"));
  ASSERT_TRUE(WaitFor([&] { return first->done && second->done; }));
  EXPECT_EQ(first->body.size(), 40000u) << first->error;
  EXPECT_EQ(second->body.size(), 40000u) << second->error;
  // 80 kB at 100 kB/s: together as long as one of twice the size, not as long as one.
  EXPECT_ABOUT(Seconds(Clock::now() - start), 0.78, 0.1);
}

TEST(LinkProxy, AddsTheLatencyToEveryRequest) {
  Origin origin;
  proxy::LinkProxy link;
  link.Set(browser::Throttle{300, 0, 0}, false);
  Client client(link);
  for (int i = 0; i < 2; ++i) {
    const Answer answer = client.Get(origin.Url("/bytes?n=10"));
    EXPECT_EQ(answer.status, 200u) << answer.error;
    EXPECT_GE(answer.took, 300ms);
    EXPECT_LT(answer.took, 600ms);
  }
}

TEST(LinkProxy, UploadsAtTheUpRate) {
  Origin origin;
  proxy::LinkProxy link;
  link.Set(browser::Throttle{0, 0, 400}, false);  // 50 kB/s up, unlimited down
  Client client(link);
  // libsoup sends no body again on the retry that carries the login: the login first.
  EXPECT_EQ(client.Get(origin.Url("/bytes?n=1")).status, 200u);
  const Answer answer = client.Get(origin.Url("/upload"), Bytes(30000));
  EXPECT_EQ(answer.body, "30000") << answer.error;
  EXPECT_ABOUT(Seconds(answer.took), 0.58, 0.1);

  // The proxy reads the body no faster than it sends it on: past what the sockets hold (a few
  // MB on loopback), the client's upload takes as long.
  link.Set(browser::Throttle{0, 0, 64000}, false);  // 8 MB/s
  const Answer big = client.Get(origin.Url("/upload"), Bytes(16'000'000));
  EXPECT_EQ(big.body, "16000000") << big.error;
  // No faster than the rate (at such a rate each piece's turn adds a little more).
  EXPECT_GE(Seconds(big.took), 1.9);
  EXPECT_GT(Seconds(big.uploaded), 1.0);
}

TEST(LinkProxy, KeepsConnectionsAliveAndUnlimitedCostsNoWait) {
  Origin origin;
  proxy::LinkProxy link;
  link.Set(std::nullopt, false);
  Client client(link);
  const Answer first = client.Get(origin.Url("/peer"));
  const Answer second = client.Get(origin.Url("/peer"));
  EXPECT_EQ(first.status, 200u) << first.error;
  // The same connection from the proxy to the server both times.
  EXPECT_EQ(first.body, second.body);
  EXPECT_LT(second.took, 200ms);
}

TEST(LinkProxy, TunnelsHttpsThroughTheLink) {
  TunnelsMade();
  Origin origin(true);
  proxy::LinkProxy link;
  link.Set(browser::Throttle{200, 800, 0}, false);
  Client client(link);
  const Answer answer = client.Get(origin.Url("/bytes?n=50000"));
  EXPECT_EQ(answer.status, 200u) << answer.error;
  EXPECT_TRUE(answer.body == Bytes(50000)) << answer.body.size();
  // The tunnel's opening waits the latency; the bytes, TLS and all, pass at the rate.
  EXPECT_GE(answer.took, 200ms + 450ms);
  EXPECT_LT(answer.took, 1200ms * kSlower);
  EXPECT_EQ(link.Tunnels(), 1u);  // kept alive for the next request
}

// Sends the text and waits for the socket's next message; how long that took.
std::string Exchange(SoupWebsocketConnection* socket, const std::string& text,
                     Clock::duration& took) {
  std::optional<std::string> got;
  const gulong watch = g_signal_connect(
      socket, "message",
      G_CALLBACK(
          +[](SoupWebsocketConnection*, gint, GBytes* message, std::optional<std::string>* got) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
            got->emplace(data, size);
          }),
      &got);
  const auto start = Clock::now();
  soup_websocket_connection_send_text(socket, text.c_str());
  EXPECT_TRUE(WaitFor([&] {
    return got || soup_websocket_connection_get_state(socket) != SOUP_WEBSOCKET_STATE_OPEN;
  })) << text;
  took = Clock::now() - start;
  g_signal_handler_disconnect(socket, watch);
  return got.value_or("(closed)");
}

TEST(LinkProxy, PassesWebSocketsThroughTheLink) {
  TunnelsMade();
  // ws: upgrades a plain request of its own; wss: is a CONNECT tunnel like any HTTPS.
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "wss" : "ws");
    Origin origin(https);
    proxy::LinkProxy link;
    link.Set(browser::Throttle{200, 800, 0}, false);  // 100 kB/s down
    Client client(link);
    const std::string url = "ws" + origin.Url("/ws").substr(4);
    Clock::duration took{};
    std::string error;
    const auto socket = client.OpenSocket(url, took, error);
    ASSERT_TRUE(socket) << url << ": " << error;
    EXPECT_GE(took, 200ms);
    EXPECT_EQ(link.Tunnels(), 1u);
    EXPECT_EQ(Exchange(socket.get(), "hello", took), "hello");
    // 50 kB at the rate, in one message.
    EXPECT_TRUE(Exchange(socket.get(), "bytes:50000", took) == Bytes(50000));
    EXPECT_ABOUT(Seconds(took), 0.5, 0.12);

    // Offline ends the socket, and refuses a new one.
    link.Set(std::nullopt, true);
    EXPECT_EQ(link.Tunnels(), 0u);
    EXPECT_TRUE(WaitFor([&] {
      return soup_websocket_connection_get_state(socket.get()) == SOUP_WEBSOCKET_STATE_CLOSED;
    }));
    EXPECT_FALSE(client.OpenSocket(url, took));
  }
}

TEST(LinkProxy, OfflineRefusesRequestsAndEndsTunnels) {
  TunnelsMade();
  Origin plain;
  Origin secure(true);
  proxy::LinkProxy link;
  Client client(link);
  EXPECT_EQ(client.Get(secure.Url("/bytes?n=10")).status, 200u);
  ASSERT_EQ(link.Tunnels(), 1u);
  link.Set(std::nullopt, true);
  EXPECT_EQ(link.Tunnels(), 0u);
  for (const std::string& url : {plain.Url("/bytes?n=10"), secure.Url("/bytes?n=10")}) {
    const Answer answer = client.Get(url);
    // A failure of the connection, not an answer.
    EXPECT_EQ(answer.status, 0u) << url;
    EXPECT_FALSE(answer.error.empty()) << url;
  }
  link.Set(std::nullopt, false);
  EXPECT_EQ(client.Get(plain.Url("/bytes?n=10")).status, 200u);
}

TEST(LinkProxy, RefusesClientsWithoutItsCredential) {
  Origin origin;
  proxy::LinkProxy link;
  proxy::LinkProxy other;
  EXPECT_NE(link.Password(), other.Password());
  // None, a wrong one, and another proxy's.
  for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {link.User(), "x"}, {other.User(), other.Password()}}) {
    Client stranger(link, user, password);
    EXPECT_EQ(stranger.Get(origin.Url("/bytes?n=10")).status, 407u) << password;
  }
}

}  // namespace

#ifdef __SANITIZE_ADDRESS__
// The leak checker asks this at exit (see TunnelsMade).
extern "C" int __lsan_is_turned_off() {
  return tunnels_made ? 1 : 0;
}
#endif

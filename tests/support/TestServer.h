// A web server on 127.0.0.1 for the engine tests: pages by path, handlers, redirects, pages
// behind a login, paths that never answer, and a count of the requests each path received. It
// answers from the default main context, so it serves while a test waits in test::WaitFor. Over
// HTTPS it shows the tests' own self-signed certificate (tests/fixtures/tls), made for
// "localhost" only: no browser trusts it, and for 127.0.0.1 it names the wrong host as well.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;

namespace test {

struct Request {
  std::string method;
  std::string path;
  std::string query;
  std::string authorization;    // the Authorization header, empty without one
  std::string cache_control;    // the Cache-Control header, empty without one
  bool conditional = false;     // it carries If-None-Match or If-Modified-Since
  std::string user_agent;       // the User-Agent header
  std::string accept_language;  // the Accept-Language header
  std::string cookie;           // the Cookie header, empty without one
};

// A body made piece by piece as the connection takes it, so that the server never holds it
// whole: byte i is StreamByte(i). Sent with its length; with `hold_after` the server stops
// after that many bytes and the body never ends.
struct Stream {
  std::uint64_t size = 0;
  std::optional<std::uint64_t> hold_after;
};
char StreamByte(std::uint64_t index);

struct Response {
  unsigned status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<Stream> stream;  // instead of `body`
  // How long the server waits before it answers, the main loop running meanwhile.
  std::chrono::milliseconds delay{0};
};

using Handler = std::function<Response(const Request&)>;

class TestServer {
 public:
  enum class Scheme { Http, Https };
  explicit TestServer(Scheme scheme = Scheme::Http);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // A fixed body at the path. Paths match exactly; anything else gets 404.
  void Page(const std::string& path, std::string body,
            std::string content_type = "text/html; charset=utf-8");
  void Handle(const std::string& path, Handler handler);
  // A redirect to `target` (a path of this server or a whole URL).
  void Redirect(const std::string& path, const std::string& target, unsigned status = 302);
  // A page behind HTTP Basic authentication: with the user and password it is `body`; without
  // them or with others the answer is 401, a challenge for `realm`, with `refused` as its body.
  void Protect(const std::string& path, const std::string& realm, const std::string& user,
               const std::string& password, std::string body, std::string refused);
  // Requests to the path are held open and never answered, unless released.
  void Stall(const std::string& path);
  // Answers the requests held at a stalled path with the page, and later ones at once.
  void Release(const std::string& path, std::string body,
               std::string content_type = "text/html; charset=utf-8");

  // A WebSocket at the path that sends every message back as it came.
  void EchoWebSocket(const std::string& path);

  std::string Url(const std::string& path) const;
  // How many requests reached the path so far (404s included).
  int Requests(const std::string& path) const;

 private:
  struct Route {
    Handler handler;
    bool stall = false;
  };
  static void Serve(SoupServer* server, SoupServerMessage* message, const char* path,
                    GHashTable* query, gpointer self);
  void Answer(SoupServerMessage* message, const std::string& path);
  void Respond(SoupServerMessage* message, const std::string& path, const Route& route);
  static void Write(SoupServerMessage* message, const Response& response);
  static void StreamChunkWritten(SoupServerMessage* message, gpointer stream);

  SoupServer* server_ = nullptr;  // owned; released in the destructor
  std::string origin_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::vector<SoupServerMessage*>> held_;  // each holds a reference
  std::vector<SoupWebsocketConnection*> sockets_;                // each holds a reference
};

// A TCP port on 127.0.0.1 that refuses connections: bound for as long as this object lives,
// so nobody else can take it, but never listening.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace test

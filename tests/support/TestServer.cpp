/*
 * Serves canned answers over HTTP or HTTPS on a loopback port that the system picks, and keeps a
 * port on which nothing listens. Each request is counted and looked up by path: an unknown path
 * gets a 404, a stalled one is paused until Release, and any other goes through its handler to
 * Respond and Write, at once or after a delay. Large bodies are generated piece by piece as the
 * connection drains. The callbacks run from the GLib main loop, so a test must keep that loop
 * turning while it waits for an answer.
 */
#include "support/TestServer.h"

#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace test {
namespace {

constexpr std::uint64_t kStreamChunk = 256 * 1024;

// A streamed body on its way: what has been handed to the connection so far.
struct StreamState {
  Stream stream;
  // Also the offset of the next byte to generate, which keeps the content continuous across
  // pieces.
  std::uint64_t sent = 0;
};

// Hands the connection the next piece; false once nothing more is to come now.
bool AppendNextPiece(SoupServerMessage* message, StreamState& state) {
  // The smaller of the two, so a hold point beyond the end of the stream changes nothing.
  const std::uint64_t end = state.stream.hold_after
                                ? std::min(state.stream.size, *state.stream.hold_after)
                                : state.stream.size;
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (state.sent >= end) {
    // Completed only when the full size was sent; at a hold point the body stays open and the
    // client keeps waiting.
    if (state.sent >= state.stream.size) soup_message_body_complete(body);
    return false;
  }
  const std::uint64_t length = std::min(kStreamChunk, end - state.sent);
  std::string piece(length, '\0');
  for (std::uint64_t i = 0; i < length; ++i) piece[i] = StreamByte(state.sent + i);
  // Copied by libsoup, because `piece` is gone when this function returns.
  soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
  state.sent += length;
  return true;
}

}  // namespace

char StreamByte(std::uint64_t index) {
  // Not periodic at any power of two, so that a piece out of place shows.
  return static_cast<char>((index + index / 65521) % 251);
}

namespace {

// Gives a new reference that the caller must release; throws when the certificate or its key
// cannot be loaded.
SoupServer* NewServer(TestServer::Scheme scheme) {
  if (scheme == TestServer::Scheme::Http) return soup_server_new(nullptr, nullptr);
  const std::string folder = std::string(KESHIE_TEST_FIXTURES) + "/tls/";
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_files(
      (folder + "test-server.crt").c_str(), (folder + "test-server.key").c_str(), &error);
  if (!certificate) {
    // Copied out first, since freeing the error frees its message too.
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("test server certificate: " + message);
  }
  SoupServer* server = soup_server_new("tls-certificate", certificate, nullptr);
  // The server holds its own reference to the certificate through the property.
  g_object_unref(certificate);
  return server;
}

}  // namespace

TestServer::TestServer(Scheme scheme) : server_(NewServer(scheme)) {
  // The null path makes this the handler for every path, so routes can be added later without
  // registering them with libsoup. It receives `this`, so the object must stay at one address.
  soup_server_add_handler(server_, nullptr, &TestServer::Serve, this, nullptr);
  GError* error = nullptr;
  const auto options = scheme == Scheme::Https
                           ? static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                                  SOUP_SERVER_LISTEN_HTTPS)
                           : SOUP_SERVER_LISTEN_IPV4_ONLY;
  // Port 0 lets the system choose a free port, so test programs running side by side do not
  // collide.
  if (!soup_server_listen_local(server_, 0, options, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    // The destructor does not run when a constructor throws, so the server must be released here.
    g_object_unref(server_);
    throw std::runtime_error("test server: " + message);
  }
  // The port is known only now that the server listens, so the origin is read back from it. Both
  // the list and its URIs belong to the caller.
  GSList* uris = soup_server_get_uris(server_);
  char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
  // Trailing slashes are then stripped because Url() appends paths that begin with one; otherwise
  // "/a" would follow a double slash.
  origin_ = text;
  g_free(text);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  while (!origin_.empty() && origin_.back() == '/') origin_.pop_back();
}

TestServer::~TestServer() {
  // Stops serving before the references taken for held messages and sockets are dropped, and the
  // server itself goes last.
  soup_server_disconnect(server_);
  for (const auto& [path, messages] : held_) {
    for (SoupServerMessage* message : messages) g_object_unref(message);
  }
  for (SoupWebsocketConnection* socket : sockets_) g_object_unref(socket);
  g_object_unref(server_);
}

void TestServer::Page(const std::string& path, std::string body, std::string content_type) {
  Handle(path, [body = std::move(body), content_type = std::move(content_type)](const Request&) {
    Response response;
    response.body = body;
    response.content_type = content_type;
    return response;
  });
}

void TestServer::Handle(const std::string& path, Handler handler) {
  // Replaces whatever the path had, a stall included, but requests already held stay paused until
  // Release.
  routes_[path] = Route{std::move(handler), false};
}

void TestServer::EchoWebSocket(const std::string& path) {
  soup_server_add_websocket_handler(
      server_, path.c_str(), nullptr, nullptr,
      [](SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* socket,
         gpointer self) {
        // The extra reference keeps the connection open after this callback returns; the
        // destructor drops it.
        static_cast<TestServer*>(self)->sockets_.push_back(
            SOUP_WEBSOCKET_CONNECTION(g_object_ref(socket)));
        g_signal_connect(
            socket, "message",
            G_CALLBACK(+[](SoupWebsocketConnection* socket, gint type, GBytes* message) {
              // Sent back with the type it came with, so text stays text and binary stays binary.
              soup_websocket_connection_send_message(
                  socket, static_cast<SoupWebsocketDataType>(type), message);
            }),
            nullptr);
      },
      this, nullptr);
}

void TestServer::Redirect(const std::string& path, const std::string& target, unsigned status) {
  // A target such as "/b" becomes an absolute URL on this server, while anything else is sent as
  // given, which allows a redirect to another origin.
  const std::string location = target.starts_with("/") ? Url(target) : target;
  Handle(path, [location, status](const Request&) {
    Response response;
    response.status = status;
    response.headers.emplace_back("Location", location);
    return response;
  });
}

void TestServer::Protect(const std::string& path, const std::string& realm, const std::string& user,
                         const std::string& password, std::string body, std::string refused) {
  // Basic credentials are the Base64 form of "user:password": user "u" with password "p" is
  // expected as "Basic dTpw". The request's header must match that string exactly.
  const std::string pair = user + ":" + password;
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(pair.data()), pair.size());
  const std::string expected = std::string("Basic ") + encoded;
  g_free(encoded);
  std::string quoted = "Basic realm=\"";
  for (const char c : realm) {
    // Inside a quoted header string, quotes and backslashes need a backslash, so the realm a"b is
    // sent as a\"b.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  Handle(path, [expected, challenge = std::move(quoted), body = std::move(body),
                refused = std::move(refused)](const Request& request) {
    Response response;
    if (request.authorization == expected) {
      response.body = body;
      return response;
    }
    response.status = SOUP_STATUS_UNAUTHORIZED;
    response.headers.emplace_back("WWW-Authenticate", challenge);
    response.body = refused;
    return response;
  });
}

void TestServer::Stall(const std::string& path) {
  // There is no handler to call, so a stalled route must not reach Respond; Answer tests the flag
  // first.
  routes_[path] = Route{nullptr, true};
}

void TestServer::Release(const std::string& path, std::string body, std::string content_type) {
  // The route is replaced before the held requests are answered: they are served from the new
  // page, and later requests no longer stall.
  Page(path, std::move(body), std::move(content_type));
  const auto held = held_.find(path);
  if (held == held_.end()) return;
  // Taken out of the map before answering, so held_ no longer lists messages whose references the
  // loop gives up.
  const std::vector<SoupServerMessage*> messages = std::move(held->second);
  held_.erase(held);
  for (SoupServerMessage* message : messages) {
    Respond(message, path, routes_.at(path));
    // The response must be complete before the message resumes, and the reference taken in Answer
    // is released only after that.
    soup_server_message_unpause(message);
    g_object_unref(message);
  }
}

std::string TestServer::Url(const std::string& path) const {
  return origin_ + path;
}

int TestServer::Requests(const std::string& path) const {
  // Looked up with find, so asking about a path that was never requested adds no entry.
  const auto found = requests_.find(path);
  return found == requests_.end() ? 0 : found->second;
}

void TestServer::Serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self) {
  static_cast<TestServer*>(self)->Answer(message, path ? path : "");
}

void TestServer::Answer(SoupServerMessage* message, const std::string& path) {
  // Counted before the lookup, so unknown and stalled paths count as well.
  ++requests_[path];
  const auto found = routes_.find(path);
  if (found == routes_.end()) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  if (found->second.stall) {
    // Without the pause libsoup would send a reply as soon as this handler returned. The reference
    // keeps the message valid until Release or the destructor.
    soup_server_message_pause(message);
    held_[path].push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
    return;
  }
  Respond(message, path, found->second);
}

void TestServer::Respond(SoupServerMessage* message, const std::string& path, const Route& route) {
  GUri* uri = soup_server_message_get_uri(message);
  const char* query = g_uri_get_query(uri);
  SoupMessageHeaders* asked = soup_server_message_get_request_headers(message);
  // A missing header becomes an empty string, so handlers cannot tell it from an empty one.
  const auto header = [asked](const char* name) {
    const char* value = soup_message_headers_get_one(asked, name);
    return std::string(value ? value : "");
  };
  // Filled by position, so the order here must follow the fields of Request. The one flag is true
  // when either conditional header is present.
  const Request request{soup_server_message_get_method(message),
                        path,
                        query ? query : "",
                        header("Authorization"),
                        header("Cache-Control"),
                        !header("If-None-Match").empty() || !header("If-Modified-Since").empty(),
                        header("User-Agent"),
                        header("Accept-Language"),
                        header("Cookie")};
  // Runs before any delay, so the answer is decided when the request is handled and only its
  // writing is postponed.
  const Response response = route.handler(request);
  if (response.delay.count() > 0) {
    soup_server_message_pause(message);
    struct Later {
      GObject* message;
      Response response;
    };
    // Owned by the timer: its destroy callback releases the message and deletes this, whether the
    // timer fired or was removed first. It holds a copy of the response because the local one ends
    // with this call.
    auto* later = new Later{G_OBJECT(g_object_ref(message)), response};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(response.delay.count()),
        [](gpointer data) -> gboolean {
          auto* held = static_cast<Later*>(data);
          Write(SOUP_SERVER_MESSAGE(held->message), held->response);
          soup_server_message_unpause(SOUP_SERVER_MESSAGE(held->message));
          return G_SOURCE_REMOVE;
        },
        later,
        [](gpointer data) {
          auto* held = static_cast<Later*>(data);
          g_object_unref(held->message);
          delete held;
        });
    return;
  }
  Write(message, response);
}

void TestServer::Write(SoupServerMessage* message, const Response& response) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response.headers) {
    // Each cookie is a header of its own.
    if (g_ascii_strcasecmp(name.c_str(), "Set-Cookie") == 0) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    } else {
      // Replaces a value already set, so when a response lists another header twice the last one
      // wins.
      soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
  }
  soup_server_message_set_status(message, response.status, nullptr);
  if (response.stream) {
    soup_message_headers_set_content_type(headers, response.content_type.c_str(), nullptr);
    // Announces the full size even when hold_after stops the stream earlier, so the client can
    // tell that the body is unfinished.
    soup_message_headers_set_content_length(headers, static_cast<goffset>(response.stream->size));
    // Pieces written are dropped: the body is never held whole.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    auto* state = new StreamState{*response.stream};
    // Ties the state's lifetime to the message, so it is freed with it even if the client leaves
    // halfway.
    g_object_set_data_full(G_OBJECT(message), "test-stream", state,
                           [](gpointer data) { delete static_cast<StreamState*>(data); });
    g_signal_connect(message, "wrote-chunk", G_CALLBACK(&TestServer::StreamChunkWritten), state);
    // Only the first piece is queued here. Each written chunk then triggers StreamChunkWritten,
    // which queues the next, so about one piece is in memory at a time.
    AppendNextPiece(message, *state);
    return;
  }
  // An empty body still gets its content type with status 200, but a redirect or an error without
  // text is sent with no body set.
  if (!response.body.empty() || response.status == SOUP_STATUS_OK) {
    soup_server_message_set_response(message, response.content_type.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
  }
}

void TestServer::StreamChunkWritten(SoupServerMessage* message, gpointer state) {
  AppendNextPiece(message, *static_cast<StreamState*>(state));
}

// Binds a loopback port but does not listen on it, so connections are refused, while the open
// socket keeps other programs from being given that port.
ClosedPort::ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
  if (fd_ < 0) throw std::runtime_error("closed port: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system choose, and getsockname then writes the chosen port into the
  // same address.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Closed by hand because the destructor does not run after a throw in the constructor.
    close(fd_);
    throw std::runtime_error("closed port: cannot bind");
  }
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
  close(fd_);
}

std::string ClosedPort::Url(const std::string& path) const {
  // The path is appended as it is, so it should begin with a slash.
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace test

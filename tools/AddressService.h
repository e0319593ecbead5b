// A small address service that answers Pelorin's public-address probe: the primary page
// with the caller's address in square brackets after "您的IP地址", and the fallback page whose
// body is the address alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GHashTable GHashTable;

namespace address_service {

struct Options {
  std::string listen = "127.0.0.1";
  unsigned port = 8080;  // 0: any free port
  // Take the caller's address from X-Forwarded-For (its last hop, the one the proxy added)
  // instead of the connection's peer. Only for a service behind a proxy of one's own.
  bool trust_proxy = false;
  // Answer this address to everyone instead of the caller's.
  std::string fixed_address;
  // Answer the primary page without its marker, so that the probe goes on to the fallback.
  bool primary_without_marker = false;
};

// The text as an IP address in its usual written form, or none when it is not one.
std::optional<std::string> ParseAddress(std::string_view text);

// The address a request is answered with. A forwarded address that is missing or not an
// address leaves the peer's.
std::string CallerAddress(const Options& options, const std::string& peer,
                          const char* forwarded_for);

std::string PrimaryPage(const std::string& address, bool with_marker);
std::string FallbackPage(const std::string& address);

// The service on the default main context, for as long as the object lives.
class Server {
 public:
  // Throws std::runtime_error when the options are not valid or the address cannot be bound.
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The bound port (the chosen one when 0 was asked for).
  unsigned Port() const { return port_; }
  // "http://host:port", the scheme and host that the probe's settings take.
  std::string Origin() const;

 private:
  static void Serve(SoupServer* server, SoupServerMessage* message, const char* path,
                    GHashTable* query, void* self);
  void Answer(SoupServerMessage* message, std::string_view path);

  Options options_;
  SoupServer* server_ = nullptr;  // owned
  unsigned port_ = 0;
};

}  // namespace address_service

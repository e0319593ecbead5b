/*
 * Runs a small HTTP service that tells a caller which IP address it is seen from. The Server
 * constructor checks the options and starts listening; libsoup then calls Serve for each request,
 * which passes it to Answer on the object. Answer reads the peer's address, lets CallerAddress
 * choose between the fixed, the forwarded and the peer address, and wraps the result in the page
 * that belongs to the path. The options and the port are settled in the constructor and only read
 * afterwards. Requests are handled from the GLib main context, so the program has to run its loop.
 */
#include "AddressService.h"

#include "browser/AsciiText.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <stdexcept>

namespace address_service {

namespace {

// Paths are compared exactly, so a trailing slash or other letter case gives a 404.
constexpr std::string_view kPrimaryPath = "/ip2city.asp";
constexpr std::string_view kFallbackPath = "/resources/tools/getpublicip.shtml";

}  // namespace

// The address is parsed and written out again, so the result has one standard spelling: " ::0001 "
// gives "::1". Host names and addresses with a port give nothing. The copy is needed because GLib
// wants a terminated string, which a view does not promise.
std::optional<std::string> ParseAddress(std::string_view text) {
  const std::string candidate(ascii::TrimSpacesAndTabs(text));
  GInetAddress* address = g_inet_address_new_from_string(candidate.c_str());
  if (!address) return std::nullopt;
  char* written = g_inet_address_to_string(address);
  std::string result = written;
  g_free(written);
  g_object_unref(address);
  return result;
}

std::string CallerAddress(const Options& options, const std::string& peer,
                          const char* forwarded_for) {
  if (!options.fixed_address.empty()) return options.fixed_address;
  if (options.trust_proxy && forwarded_for) {
    const std::string_view header = forwarded_for;
    // Each proxy appends the address it saw, so the last item comes from the nearest one, while
    // earlier items may be the client's own claim. For "a, b" the comma is at 1 and the rest is "
    // b", which ParseAddress trims. Without a comma the whole header is used, and an item that
    // does not parse falls back to the peer.
    const std::size_t comma = header.rfind(',');
    const auto last = header.substr(comma == std::string_view::npos ? 0 : comma + 1);
    if (auto forwarded = ParseAddress(last)) return *forwarded;
  }
  return peer;
}

// The address is always one that ParseAddress gave (digits, hex letters, "." and ":"), so it
// needs no escaping in the markup.
std::string PrimaryPage(const std::string& address, bool with_marker) {
  const std::string line =
      with_marker ? "您的IP地址是：[" + address + "]" : "IP: [" + address + "]";
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>IP</title></head>"
         "<body><p>" +
         line + "</p></body></html>";
}

std::string FallbackPage(const std::string& address) {
  // Nothing but the address between the body tags: the probe shows the body markup whole.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>IP</title></head><body>" +
         address + "</body></html>";
}

Server::Server(Options options) : options_(std::move(options)) {
  if (!options_.fixed_address.empty()) {
    const auto fixed = ParseAddress(options_.fixed_address);
    if (!fixed) throw std::runtime_error("not an IP address: " + options_.fixed_address);
    options_.fixed_address = *fixed;
  }
  // Checked before the cast to 16 bits below, which would turn 65536 into 0.
  if (options_.port > 65535) throw std::runtime_error("port out of range");
  GInetAddress* host = g_inet_address_new_from_string(options_.listen.c_str());
  if (!host) throw std::runtime_error("not an IP address to listen on: " + options_.listen);
  GSocketAddress* where = g_inet_socket_address_new(host, static_cast<guint16>(options_.port));
  g_object_unref(host);

  server_ = soup_server_new("server-header", "address-service", nullptr);
  // A null path registers the handler for every path, so Answer itself decides on the 404. The
  // handler keeps this, so the object must stay where it is while the server runs.
  soup_server_add_handler(server_, nullptr, &Server::Serve, this, nullptr);
  GError* error = nullptr;
  const bool listening = soup_server_listen(server_, where, SoupServerListenOptions{}, &error);
  g_object_unref(where);
  if (!listening) {
    // The message is copied before its error is freed. The destructor does not run when a
    // constructor throws, so server_ is released by hand as well.
    const std::string message = error->message;
    g_error_free(error);
    g_object_unref(server_);
    throw std::runtime_error("cannot listen: " + message);
  }
  GSList* uris = soup_server_get_uris(server_);
  // With port 0 the system picks a free port, so the real one is read back from the listening
  // socket.
  port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

Server::~Server() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

// An IPv6 address needs brackets to keep its colons apart from the port: "::1" becomes "[::1]".
// The port is the one actually bound, not the one asked for.
std::string Server::Origin() const {
  const bool v6 = options_.listen.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + options_.listen + "]" : options_.listen;
  return "http://" + host + ":" + std::to_string(port_);
}

void Server::Serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                   void* self) {
  static_cast<Server*>(self)->Answer(message, path ? path : "");
}

void Server::Answer(SoupServerMessage* message, std::string_view path) {
  const char* method = soup_server_message_get_method(message);
  // libsoup interns method names, so comparing pointers is enough. This comes before the path
  // check, so a POST to an unknown path gets 405, not 404.
  if (method != SOUP_METHOD_GET && method != SOUP_METHOD_HEAD) {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  if (path != kPrimaryPath && path != kFallbackPath) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  std::string peer;
  if (const char* remote = soup_server_message_get_remote_host(message)) {
    peer = ParseAddress(remote).value_or(remote);
  }
  // Repeated headers are joined with commas, so the last item is still the one added last. The
  // result is null when the header is absent.
  const char* forwarded = soup_message_headers_get_list(
      soup_server_message_get_request_headers(message), "X-Forwarded-For");
  const std::string address = CallerAddress(options_, peer, forwarded);
  const std::string body = path == kPrimaryPath
                               ? PrimaryPage(address, !options_.primary_without_marker)
                               : FallbackPage(address);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // The answer depends on who asks, so no cache may keep it for another caller.
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // The body is a local string and the response is sent after this method returns, so libsoup has
  // to take a copy.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   body.data(), body.size());
}

}  // namespace address_service

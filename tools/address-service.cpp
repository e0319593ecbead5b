// address-service: answers Pelorin's public-address probe on both of its paths.
//
//   address-service [--listen=ADDR] [--port=N] [--trust-proxy] [--fixed-address=ADDR]
//                   [--primary-without-marker]
#include "AddressService.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// GLib calls this from the running main loop, not inside the signal handler itself, so quitting
// the loop here is allowed. Returning G_SOURCE_REMOVE makes each signal source fire once.
gboolean Quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  address_service::Options options;
  gchar* listen = nullptr;
  // GOption writes through a gint pointer, so the default passes through a signed copy and stays
  // 8080 when --port is absent.
  gint port = static_cast<gint>(options.port);
  gboolean trust_proxy = FALSE;
  gchar* fixed_address = nullptr;
  gboolean without_marker = FALSE;
  const GOptionEntry entries[] = {
      {"listen", 'l', 0, G_OPTION_ARG_STRING, &listen, "Address to listen on (127.0.0.1)", "ADDR"},
      {"port", 'p', 0, G_OPTION_ARG_INT, &port, "Port to listen on (8080; 0 for any)", "N"},
      {"trust-proxy", 0, 0, G_OPTION_ARG_NONE, &trust_proxy,
       "Answer the last X-Forwarded-For hop instead of the peer (only behind your own proxy)",
       nullptr},
      {"fixed-address", 0, 0, G_OPTION_ARG_STRING, &fixed_address,
       "Answer this address to every caller", "ADDR"},
      {"primary-without-marker", 0, 0, G_OPTION_ARG_NONE, &without_marker,
       "Answer the primary page without its marker", nullptr},
      {}};
  GOptionContext* context = g_option_context_new("- answer the public-address probe");
  g_option_context_add_main_entries(context, entries, nullptr);
  GError* error = nullptr;
  const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
  g_option_context_free(context);
  if (!parsed) {
    std::fprintf(stderr, "address-service: %s\n", error->message);
    g_error_free(error);
    return 2;
  }
  if (listen) options.listen = listen;
  // Checked before the cast below, which would turn -1 into 4294967295.
  if (port < 0) {
    std::fprintf(stderr, "address-service: port out of range\n");
    return 2;
  }
  options.port = static_cast<unsigned>(port);
  options.trust_proxy = trust_proxy;
  if (fixed_address) options.fixed_address = fixed_address;
  options.primary_without_marker = without_marker;
  // The options hold their own std::string copies by now, and g_free accepts the null of an option
  // that was not given.
  g_free(listen);
  g_free(fixed_address);

  // Declared outside the try block so that the service outlives it and keeps answering until main
  // returns.
  std::unique_ptr<address_service::Server> server;
  try {
    server = std::make_unique<address_service::Server>(options);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "address-service: %s\n", failure.what());
    return 1;
  }
  // The first line tells a caller that asked for any port which one it got.
  std::printf("listening on %s\n", server->Origin().c_str());
  // Stdout to a pipe is normally block-buffered, so without the flush a waiting parent would not
  // see the port while the loop runs.
  std::fflush(stdout);

  // The null context means the default one, which the server is attached to.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, Quit, loop);
  g_unix_signal_add(SIGTERM, Quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}

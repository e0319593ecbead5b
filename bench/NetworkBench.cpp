/*
 * Makes two figures for the cost of network conditions, one after the other. The first loads a
 * page in a throttled browser and sets the measured time beside a computed one. The second sends
 * the same body from a local server to a local client through the link proxy and then directly,
 * and compares the processor time. Both start at run -1, which warms up and is not kept. Servers,
 * browser and client are all driven from the main loop that WaitOrStop runs, so nothing here may
 * block while a load is under way.
 */
#include "NetworkBench.h"

#include "browser/GlibOwners.h"
#include "browser/webkit/WebKitBrowserFactory.h"
#include "program/BrowserLayerOptions.h"
#include "proxy/LinkProxy.h"
#include "support/EventRecorder.h"
#include "support/TestServer.h"
#include "ui/BrowserPrompts.h"

#include <gtkmm/window.h>
#include <libsoup/soup.h>

#include <ctime>
#include <memory>
#include <string>

namespace bench {
namespace {

using namespace std::chrono_literals;

constexpr int kLatencyMs = 100;
constexpr int kDownKbits = 1600;  // 200 kB/s
constexpr int kResources = 20;
// The size of each script's filler and of the padded page, so that the arithmetic can count
// kResources + 1 equal pieces.
constexpr std::size_t kResourceBytes = 10'000;
constexpr std::size_t kRelayedBytes = 20'000'000;

// Processor time of the whole process, all its threads together. Time spent waiting does not
// count, but the server's and the client's work does, so a single reading says nothing about the
// proxy: the comparison with the direct transfer does.
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Figure ThrottledPage() {
  test::TestServer server;
  std::string page = "<!doctype html><title>20</title>";
  for (int i = 0; i < kResources; ++i) {
    const std::string path = "/r" + std::to_string(i) + ".js";
    // The leading slashes make the body one long script comment, so running it costs next to
    // nothing beside its transfer.
    server.Page(path, "//" + std::string(kResourceBytes, 'x'), "text/javascript");
    page += "<script src='" + path + "'></script>";
  }
  // Pads the page to exactly kResourceBytes. The markup must stay shorter than that, since the
  // subtraction is unsigned and would wrap.
  page += std::string(kResourceBytes - page.size(), ' ');
  server.Page("/", page);
  auto options = BrowserLayerOptions("about:blank");
  options.network.throttle = browser::Throttle{kLatencyMs, kDownKbits, 0};
  browser::WebKitBrowserFactory factory(options, ui::BrowserPrompts());
  auto browser = factory.Create(nullptr);
  Gtk::Window window;
  window.set_default_size(800, 600);
  window.add(browser->Widget());
  window.show_all();
  test::EventRecorder events(*browser, "");

  Figure figure{"throttled page of 20 resources (100 ms, 1600 kbit/s)", "ms", {}, {}};
  // Everything asked for, at the rate, and the latency once for the page and once for the
  // resources, which the engine asks for together.
  const double bytes = static_cast<double>((kResources + 1) * kResourceBytes);
  // 21 pieces of 10,000 bytes are 210,000 bytes; at 200,000 bytes a second they take 1,050 ms, and
  // two latencies of 100 ms make 1,250 ms.
  const double arithmetic = 2 * kLatencyMs + bytes / (kDownKbits * 1000 / 8) * 1000;
  for (int run = -1; run < kRuns; ++run) {
    // Must come before Navigate: a DocumentComplete left from the last run would end the wait at
    // once.
    events.Clear();
    const auto start = Clock::now();
    browser->Navigate(server.Url("/?" + std::to_string(run + 1)));
    WaitOrStop(
        figure.name, "no DocumentComplete", [&] { return events.Has("DocumentComplete top"); },
        60s);
    const double ms = Ms(Clock::now() - start);
    if (run < 0) continue;
    figure.ours.push_back(ms);
    figure.bare.push_back(arithmetic);
    std::fprintf(stderr, ".");
  }
  // Takes the widget out while window and browser both exist; at the return the window goes first,
  // being declared later.
  window.remove();
  return figure;
}

// Serves kRelayedBytes at /big.
void ServeBig(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer body) {
  const auto& bytes = *static_cast<const std::string*>(body);
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // Static memory is neither copied nor freed by libsoup, so the string must outlive the server.
  // ProxyCpu declares it before the server for that.
  soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_STATIC,
                                   bytes.data(), bytes.size());
}

// Answers the proxy's challenge once. On a retry it gives nothing, so a refused login ends the
// message instead of asking again without end.
gboolean ProxyLogin(SoupMessage*, SoupAuth* auth, gboolean retrying, gpointer link) {
  const auto& proxy = *static_cast<proxy::LinkProxy*>(link);
  if (!retrying) soup_auth_authenticate(auth, proxy.User().c_str(), proxy.Password().c_str());
  return FALSE;
}

Figure ProxyCpu() {
  const std::string body(kRelayedBytes, 'b');
  browser::GObjectOwner<SoupServer> origin(soup_server_new(nullptr, nullptr));
  soup_server_add_handler(origin.get(), "/big", &ServeBig, const_cast<std::string*>(&body),
                          nullptr);
  // Port 0 lets the system choose a free port, which is read back from the server's URIs below.
  soup_server_listen_local(origin.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  GSList* uris = soup_server_get_uris(origin.get());
  const std::string url =
      "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/big";
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  proxy::LinkProxy link;
  link.Set(browser::Throttle{0, 0, 0}, false);
  GProxyResolver* resolver = g_simple_proxy_resolver_new(link.Address().c_str(), nullptr);
  browser::GObjectOwner<SoupSession> through(
      soup_session_new_with_options("proxy-resolver", resolver, nullptr));
  g_object_unref(resolver);
  browser::GObjectOwner<SoupSession> direct(soup_session_new());

  Figure figure{"proxy: processor time per MB relayed", "ms/MB", {}, {}};
  for (int run = -1; run < kRuns; ++run) {
    // Both ways run within each round, so a change in the machine's load touches both.
    for (const bool ours : {true, false}) {
      SoupSession* session = ours ? through.get() : direct.get();
      browser::GObjectOwner<SoupMessage> message(soup_message_new("GET", url.c_str()));
      g_signal_connect(message.get(), "authenticate", G_CALLBACK(&ProxyLogin), &link);
      bool done = false;
      std::size_t got = 0;
      struct Call {
        bool* done;
        std::size_t* got;
      };
      const double start = CpuMs();
      // The call holds pointers to this round's locals. They stay valid because WaitOrStop returns
      // only once `done` is set.
      soup_session_send_and_read_async(
          session, message.get(), G_PRIORITY_DEFAULT, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            const auto& call = *static_cast<Call*>(data);
            GBytes* bytes =
                soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
            if (bytes) *call.got = g_bytes_get_size(bytes);
            if (bytes) g_bytes_unref(bytes);
            *call.done = true;
          },
          new Call{&done, &got});
      WaitOrStop(
          figure.name, "the body not relayed", [&] { return done; }, 60s);
      // A failed transfer leaves `got` at 0 and a refused one brings another body, so neither is
      // counted as a measurement.
      if (got != kRelayedBytes) Stop(figure.name, "the whole body", 60s);
      const double per_mb = (CpuMs() - start) / (static_cast<double>(kRelayedBytes) / 1e6);
      if (run >= 0) (ours ? figure.ours : figure.bare).push_back(per_mb);
    }
    std::fprintf(stderr, ".");
  }
  soup_server_disconnect(origin.get());
  return figure;
}

}  // namespace

std::vector<Figure> NetworkConditionsCost() {
  return {ThrottledPage(), ProxyCpu()};
}

}  // namespace bench

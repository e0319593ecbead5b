// A CONNECT tunnel: once the latency has passed the connection to the host is opened, the
// client is told 200, and when that answer is written the client's connection is taken from
// the server. From then on two pumps relay the bytes, each a piece at a time through its
// direction's bucket; either side's end or failure closes both.
// A plain request that asks to upgrade its connection (a WebSocket's opening) becomes such a
// tunnel too, to the host of its URL: the request is written to the host as it came, and the
// client's connection taken before the server answers anything, so the host's answer and all
// that follows pass as bytes. The proxy's session could not carry it: it cannot upgrade.
#include "browser/Guard.h"
#include "proxy/ProxyCore.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace proxy {

using Clock = std::chrono::steady_clock;

class Tunnel : public std::enable_shared_from_this<Tunnel> {
 public:
  // `upgrade`: the request's upgrade to pass on, rather than a CONNECT to answer.
  Tunnel(std::shared_ptr<ProxyCore> core, SoupServerMessage* incoming, bool upgrade)
      : core_(std::move(core)),
        incoming_(SOUP_SERVER_MESSAGE(g_object_ref(incoming))),
        cancellable_(g_cancellable_new()),
        upgrade_(upgrade) {}

  void Start() {
    core_->tunnels.insert(shared_from_this());
    soup_server_message_pause(incoming_.get());
    After(core_->latency, [self = shared_from_this()] { self->Connect(); });
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    g_cancellable_cancel(cancellable_.get());
    for (GIOStream* stream : {client_.get(), host_.get()}) {
      if (stream) g_io_stream_close(stream, nullptr, nullptr);
    }
    if (incoming_ && !client_) DropConnection(incoming_.get(), true);
    incoming_.reset();
    // The last line: the set may hold the last reference.
    core_->tunnels.erase(shared_from_this());
  }

 private:
  struct Pump {
    GInputStream* from;
    GOutputStream* to;
    TokenBucket& bucket;
  };

  void Connect() {
    if (closed_) return;
    if (core_->closed || core_->offline) {
      Close();
      return;
    }
    GUri* uri = soup_server_message_get_uri(incoming_.get());
    const int port = g_uri_get_port(uri);
    g_socket_client_connect_to_host_async(
        core_->sockets.get(), g_uri_get_host(uri), port > 0 ? port : (upgrade_ ? 80 : 443),
        cancellable_.get(), &ReadyCalled,
        ReadyData([self = shared_from_this()](GObject* client, GAsyncResult* result) {
          self->Connected(G_SOCKET_CLIENT(client), result);
        }));
  }

  void Connected(GSocketClient* client, GAsyncResult* result) {
    browser::GErrorOwner error;
    GSocketConnection* connection =
        g_socket_client_connect_to_host_finish(client, result, error.Out());
    if (closed_) {
      if (connection) g_object_unref(connection);
      return;
    }
    SoupServerMessage* incoming = incoming_.get();
    if (!connection) {
      // The client learns that the host could not be reached, and the tunnel is over.
      soup_server_message_set_status(incoming, SOUP_STATUS_BAD_GATEWAY, nullptr);
      soup_server_message_unpause(incoming);
      incoming_.reset();
      Close();
      return;
    }
    host_.reset(G_IO_STREAM(connection));
    if (upgrade_) {
      PassRequest();
      return;
    }
    soup_server_message_set_status(incoming, SOUP_STATUS_OK, nullptr);
    g_signal_connect_data(
        incoming, "wrote-body", G_CALLBACK(&Tunnel::AnswerWritten),
        new std::weak_ptr<Tunnel>(shared_from_this()),
        [](gpointer weak, GClosure*) { delete static_cast<std::weak_ptr<Tunnel>*>(weak); },
        GConnectFlags{});
    soup_server_message_unpause(incoming);
  }

  static void AnswerWritten(SoupServerMessage* message, gpointer weak) {
    browser::Guarded([&] {
      const auto self = static_cast<std::weak_ptr<Tunnel>*>(weak)->lock();
      if (!self || self->closed_) {
        DropConnection(message, false);
        return;
      }
      self->TakeClient();
    });
  }

  // The request line in origin form and the headers but the proxy's own, as one piece through
  // the up bucket; then the client's connection is the host's.
  void PassRequest() {
    SoupServerMessage* incoming = incoming_.get();
    GUri* uri = soup_server_message_get_uri(incoming);
    std::string request = std::string(soup_server_message_get_method(incoming)) + ' ' +
                          (*g_uri_get_path(uri) ? g_uri_get_path(uri) : "/");
    if (const char* query = g_uri_get_query(uri)) request += std::string("?") + query;
    request += " HTTP/1.1\r\n";
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(incoming),
        [](const char* name, const char* value, gpointer text) {
          if (g_ascii_strncasecmp(name, "Proxy-", 6) == 0) return;
          *static_cast<std::string*>(text) += std::string(name) + ": " + value + "\r\n";
        },
        &request);
    request += "\r\n";
    GBytes* piece = g_bytes_new(request.data(), request.size());
    const auto now = Clock::now();
    core_->up.Spend(request.size(), now);
    After(core_->up.Wait(now), [self = shared_from_this(), piece] {
      self->Write(g_io_stream_get_output_stream(self->host_.get()), piece,
                  [self] { self->TakeClient(); });
    });
  }

  // Once the client's connection is taken from the server, the pumps start.
  void TakeClient() {
    if (closed_) return;
    client_.reset(soup_server_message_steal_connection(incoming_.get()));
    incoming_.reset();
    if (!client_) {
      Close();
      return;
    }
    Relay({g_io_stream_get_input_stream(client_.get()), g_io_stream_get_output_stream(host_.get()),
           core_->up});
    Relay({g_io_stream_get_input_stream(host_.get()), g_io_stream_get_output_stream(client_.get()),
           core_->down});
  }

  void Relay(Pump pump) {
    if (closed_) return;
    g_input_stream_read_bytes_async(
        pump.from, pump.bucket.Piece(), G_PRIORITY_DEFAULT, cancellable_.get(), &ReadyCalled,
        ReadyData([self = shared_from_this(), pump](GObject*, GAsyncResult* result) {
          self->PieceRead(pump, result);
        }));
  }

  void PieceRead(Pump pump, GAsyncResult* result) {
    browser::GErrorOwner error;
    GBytes* piece = g_input_stream_read_bytes_finish(pump.from, result, error.Out());
    if (!piece || g_bytes_get_size(piece) == 0 || closed_) {
      if (piece) g_bytes_unref(piece);
      Close();
      return;
    }
    const auto now = Clock::now();
    pump.bucket.Spend(g_bytes_get_size(piece), now);
    After(pump.bucket.Wait(now), [self = shared_from_this(), pump, piece] {
      self->Write(pump.to, piece, [self, pump] { self->Relay(pump); });
    });
  }

  // Writes the piece (and lets it go), then `next`; a failure closes the tunnel.
  void Write(GOutputStream* to, GBytes* piece, std::function<void()> next) {
    if (closed_) {
      g_bytes_unref(piece);
      return;
    }
    gsize size = 0;
    const void* data = g_bytes_get_data(piece, &size);
    g_output_stream_write_all_async(
        to, data, size, G_PRIORITY_DEFAULT, cancellable_.get(), &ReadyCalled,
        ReadyData([self = shared_from_this(), to, piece, next = std::move(next)](
                      GObject*, GAsyncResult* result) {
          browser::GErrorOwner error;
          const bool written = g_output_stream_write_all_finish(to, result, nullptr, error.Out());
          g_bytes_unref(piece);
          if (!written) {
            self->Close();
            return;
          }
          next();
        }));
  }

  std::shared_ptr<ProxyCore> core_;
  browser::GObjectOwner<SoupServerMessage> incoming_;  // until the client's connection is taken
  browser::GObjectOwner<GCancellable> cancellable_;
  browser::GObjectOwner<GIOStream> client_;
  browser::GObjectOwner<GIOStream> host_;
  bool upgrade_;
  bool closed_ = false;
};

void ProxyCore::CloseTunnels() {
  // Each takes itself out of the set as it closes.
  const auto open = tunnels;
  for (const auto& tunnel : open) tunnel->Close();
}

void OpenTunnel(const std::shared_ptr<ProxyCore>& core, SoupServerMessage* message) {
  std::make_shared<Tunnel>(core, message, false)->Start();
}

void PassUpgrade(const std::shared_ptr<ProxyCore>& core, SoupServerMessage* message) {
  std::make_shared<Tunnel>(core, message, true)->Start();
}

bool AsksUpgrade(SoupServerMessage* message) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  return soup_message_headers_header_contains(headers, "Connection", "Upgrade") &&
         soup_message_headers_get_one(headers, "Upgrade");
}

}  // namespace proxy

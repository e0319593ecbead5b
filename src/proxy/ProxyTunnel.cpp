// A CONNECT tunnel: once the latency has passed the connection to the host is opened, the
// client is told 200, and when that answer is written the client's connection is taken from
// the server. From then on two pumps relay the bytes, each a piece at a time through its
// direction's bucket; either side's end or failure closes both.
#include "browser/Guard.h"
#include "proxy/ProxyCore.h"

#include <array>
#include <memory>
#include <utility>

namespace proxy {

using Clock = std::chrono::steady_clock;

class Tunnel : public std::enable_shared_from_this<Tunnel> {
 public:
  Tunnel(std::shared_ptr<ProxyCore> core, SoupServerMessage* incoming)
      : core_(std::move(core)),
        incoming_(SOUP_SERVER_MESSAGE(g_object_ref(incoming))),
        cancellable_(g_cancellable_new()) {}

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
        core_->sockets.get(), g_uri_get_host(uri), port > 0 ? port : 443, cancellable_.get(),
        &ReadyCalled, ReadyData([self = shared_from_this()](GObject* client, GAsyncResult* result) {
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
      self->client_.reset(soup_server_message_steal_connection(message));
      self->incoming_.reset();
      if (!self->client_) {
        self->Close();
        return;
      }
      self->Relay({g_io_stream_get_input_stream(self->client_.get()),
                   g_io_stream_get_output_stream(self->host_.get()), self->core_->up});
      self->Relay({g_io_stream_get_input_stream(self->host_.get()),
                   g_io_stream_get_output_stream(self->client_.get()), self->core_->down});
    });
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
    After(pump.bucket.Wait(now),
          [self = shared_from_this(), pump, piece] { self->WritePiece(pump, piece); });
  }

  void WritePiece(Pump pump, GBytes* piece) {
    if (closed_) {
      g_bytes_unref(piece);
      return;
    }
    gsize size = 0;
    const void* data = g_bytes_get_data(piece, &size);
    g_output_stream_write_all_async(
        pump.to, data, size, G_PRIORITY_DEFAULT, cancellable_.get(), &ReadyCalled,
        ReadyData([self = shared_from_this(), pump, piece](GObject*, GAsyncResult* result) {
          browser::GErrorOwner error;
          const bool written =
              g_output_stream_write_all_finish(pump.to, result, nullptr, error.Out());
          g_bytes_unref(piece);
          if (!written) {
            self->Close();
            return;
          }
          self->Relay(pump);
        }));
  }

  std::shared_ptr<ProxyCore> core_;
  browser::GObjectOwner<SoupServerMessage> incoming_;  // until the client's connection is taken
  browser::GObjectOwner<GCancellable> cancellable_;
  browser::GObjectOwner<GIOStream> client_;
  browser::GObjectOwner<GIOStream> host_;
  bool closed_ = false;
};

void ProxyCore::CloseTunnels() {
  // Each takes itself out of the set as it closes.
  const auto open = tunnels;
  for (const auto& tunnel : open) tunnel->Close();
}

void OpenTunnel(const std::shared_ptr<ProxyCore>& core, SoupServerMessage* message) {
  std::make_shared<Tunnel>(core, message)->Start();
}

}  // namespace proxy

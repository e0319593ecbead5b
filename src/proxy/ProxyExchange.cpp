// A plain request through the proxy: it goes out through the proxy's session once the latency
// has passed. A body comes from the client piece by piece as the server reads it, each piece
// written into a pipe that the session sends from once the up bucket allows, the client's
// connection not read meanwhile. The answer waits until the request has been read whole (the
// client's message held paused), and its body is read a piece at a time, each piece written to
// the client once the down bucket allows it and the one before has been written.
#include "browser/Guard.h"
#include "proxy/ProxyCore.h"

#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>
#include <glib-unix.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace proxy {

namespace {

using Clock = std::chrono::steady_clock;

// Headers for one connection only, which a proxy does not pass on.
bool HopByHop(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kNames = {"Connection",
                                                              "Keep-Alive",
                                                              "Proxy-Authenticate",
                                                              "Proxy-Authorization",
                                                              "Proxy-Connection",
                                                              "TE",
                                                              "Trailer",
                                                              "Transfer-Encoding",
                                                              "Upgrade",
                                                              "Content-Length"};
  for (const auto known : kNames) {
    if (name.size() == known.size() &&
        g_ascii_strncasecmp(name.data(), known.data(), name.size()) == 0) {
      return true;
    }
  }
  return false;
}

// Copies the headers that are not for one connection only, nor named in its Connection header.
void CopyHeaders(SoupMessageHeaders* from, SoupMessageHeaders* to, bool with_host) {
  struct Copy {
    SoupMessageHeaders* from;
    SoupMessageHeaders* to;
    bool with_host;
  } copy{from, to, with_host};
  soup_message_headers_foreach(
      from,
      [](const char* name, const char* value, gpointer data) {
        const auto& copy = *static_cast<const Copy*>(data);
        if (HopByHop(name) || soup_message_headers_header_contains(copy.from, "Connection", name) ||
            (!copy.with_host && g_ascii_strcasecmp(name, "Host") == 0) ||
            g_ascii_strcasecmp(name, "Expect") == 0) {
          return;
        }
        soup_message_headers_append(copy.to, name, value);
      },
      &copy);
}

bool HasNoBody(const char* method, unsigned status) {
  return method == SOUP_METHOD_HEAD || (status >= 100 && status < 200) || status == 204 ||
         status == 304;
}

class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(std::shared_ptr<ProxyCore> core, SoupServerMessage* incoming)
      : core_(std::move(core)),
        incoming_(incoming),
        link_cancellable_(G_CANCELLABLE(g_object_ref(core_->cancellable.get()))),
        cancellable_(g_cancellable_new()) {
    // The link's going down cancels this exchange too.
    link_watch_ = g_cancellable_connect(
        link_cancellable_.get(),
        G_CALLBACK(+[](GCancellable*, gpointer own) { g_cancellable_cancel(G_CANCELLABLE(own)); }),
        g_object_ref(cancellable_.get()), g_object_unref);
  }
  ~Exchange() { g_cancellable_disconnect(link_cancellable_.get(), link_watch_); }

  // `streamed`: called as the request's headers have come, with its body still to come, which
  // then passes to the server as the up bucket allows, read from the client no faster.
  void Start(bool streamed) {
    // The exchange lives as long as the client's message, and past it while a call of its
    // is out.
    g_object_set_data_full(
        G_OBJECT(incoming_), "keshie-exchange", new std::shared_ptr<Exchange>(shared_from_this()),
        [](gpointer held) { delete static_cast<std::shared_ptr<Exchange>*>(held); });
    g_signal_connect(incoming_, "finished", G_CALLBACK(&Exchange::IncomingFinished), this);
    g_signal_connect(incoming_, "wrote-chunk", G_CALLBACK(&Exchange::IncomingWroteChunk), this);
    if (streamed && OpenUpload()) {
      soup_message_body_set_accumulate(soup_server_message_get_request_body(incoming_), FALSE);
      g_signal_connect(incoming_, "got-chunk", G_CALLBACK(&Exchange::IncomingGotChunk), this);
      After(core_->latency, [self = shared_from_this()] { self->Send(); });
      return;
    }
    soup_server_message_pause(incoming_);
    After(core_->latency, [self = shared_from_this()] { self->Upload(); });
  }

  // The whole request has been read (for a streamed one, written on to the server): the client
  // waits for the answer.
  void RequestRead() {
    if (Gone()) return;
    soup_server_message_pause(incoming_);
    request_read_ = true;
    PumpUpload();
    if (answered_) std::exchange(answered_, {})();
  }

 private:
  static void IncomingFinished(SoupServerMessage*, gpointer self) {
    auto& exchange = *static_cast<Exchange*>(self);
    exchange.incoming_ = nullptr;
    g_cancellable_cancel(exchange.cancellable_.get());
  }

  static void IncomingWroteChunk(SoupServerMessage*, gpointer self) {
    browser::Guarded([&] { static_cast<Exchange*>(self)->ReadPiece(); });
  }

  bool Gone() const { return !incoming_ || core_->closed; }

  // A pipe whose far end is the request body the session sends.
  bool OpenUpload() {
    int ends[2];
    if (!g_unix_open_pipe(ends, FD_CLOEXEC, nullptr)) return false;
    g_unix_set_fd_nonblocking(ends[0], TRUE, nullptr);
    g_unix_set_fd_nonblocking(ends[1], TRUE, nullptr);
    upload_reader_.reset(g_unix_input_stream_new(ends[0], TRUE));
    upload_writer_.reset(g_unix_output_stream_new(ends[1], TRUE));
    return true;
  }

  static void IncomingGotChunk(SoupServerMessage* message, GBytes* chunk, gpointer self) {
    browser::Guarded([&] {
      auto& exchange = *static_cast<Exchange*>(self);
      exchange.upload_pieces_.emplace_back(g_bytes_ref(chunk), &g_bytes_unref);
      // Nothing more is read from the client while pieces wait for the link.
      soup_server_message_pause(message);
      exchange.PumpUpload();
    });
  }

  // Writes the upload's next piece into the pipe once the up bucket allows, one at a time; the
  // client is read again once none waits, and the pipe closed after the last.
  void PumpUpload() {
    if (Gone() || writing_) return;
    if (upload_pieces_.empty()) {
      if (request_read_) {
        if (upload_writer_) g_output_stream_close(upload_writer_.get(), nullptr, nullptr);
        upload_writer_.reset();
      } else {
        soup_server_message_unpause(incoming_);
      }
      return;
    }
    writing_ = true;
    const auto now = Clock::now();
    core_->up.Spend(g_bytes_get_size(upload_pieces_.front().get()), now);
    After(core_->up.Wait(now), [self = shared_from_this()] {
      if (self->Gone()) return;
      gsize size = 0;
      const void* data = g_bytes_get_data(self->upload_pieces_.front().get(), &size);
      g_output_stream_write_all_async(
          self->upload_writer_.get(), data, size, G_PRIORITY_DEFAULT, self->cancellable_.get(),
          &ReadyCalled, ReadyData([self](GObject* stream, GAsyncResult* result) {
            const bool written =
                g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, nullptr);
            self->writing_ = false;
            if (!written) {
              self->Fail();
              return;
            }
            self->upload_pieces_.pop_front();
            self->PumpUpload();
          }));
    });
  }

  void Fail() {
    if (Gone()) return;
    g_cancellable_cancel(cancellable_.get());
    DropConnection(std::exchange(incoming_, nullptr), true);
  }

  // The request's body goes through the up bucket before the request is sent: the server
  // behind sees it arrive when the link would have carried it.
  void Upload() {
    if (Gone()) return;
    request_read_ = true;
    SoupMessageBody* body = soup_server_message_get_request_body(incoming_);
    upload_.reset(soup_message_body_flatten(body));
    const auto now = Clock::now();
    core_->up.Spend(g_bytes_get_size(upload_.get()), now);
    After(core_->up.Wait(now), [self = shared_from_this()] { self->Send(); });
  }

  void Send() {
    if (Gone()) return;
    GUri* uri = soup_server_message_get_uri(incoming_);
    outgoing_.reset(soup_message_new_from_uri(soup_server_message_get_method(incoming_), uri));
    soup_message_add_flags(outgoing_.get(), SOUP_MESSAGE_NO_REDIRECT);
    CopyHeaders(soup_server_message_get_request_headers(incoming_),
                soup_message_get_request_headers(outgoing_.get()), false);
    SoupMessageHeaders* asked = soup_server_message_get_request_headers(incoming_);
    if (upload_reader_) {
      const goffset length =
          soup_message_headers_get_encoding(asked) == SOUP_ENCODING_CONTENT_LENGTH
              ? soup_message_headers_get_content_length(asked)
              : -1;
      soup_message_set_request_body(outgoing_.get(), nullptr, upload_reader_.get(), length);
    } else if (upload_ && g_bytes_get_size(upload_.get()) > 0) {
      soup_message_set_request_body_from_bytes(outgoing_.get(), nullptr, upload_.get());
    }
    soup_session_send_async(
        core_->session.get(), outgoing_.get(), G_PRIORITY_DEFAULT, cancellable_.get(), &ReadyCalled,
        ReadyData([self = shared_from_this()](GObject* session, GAsyncResult* result) {
          self->Answered(SOUP_SESSION(session), result);
        }));
  }

  void Answered(SoupSession* session, GAsyncResult* result) {
    browser::GErrorOwner error;
    body_.reset(soup_session_send_finish(session, result, error.Out()));
    if (!body_ || Gone()) {
      Fail();
      return;
    }
    // The client hears the answer once its request has been read, as HTTP/1.1 has it.
    if (!request_read_) {
      answered_ = [self = shared_from_this()] { self->Relay(); };
      return;
    }
    Relay();
  }

  void Relay() {
    if (Gone()) return;
    const unsigned status = soup_message_get_status(outgoing_.get());
    SoupMessageHeaders* from = soup_message_get_response_headers(outgoing_.get());
    SoupMessageHeaders* to = soup_server_message_get_response_headers(incoming_);
    soup_server_message_set_status(incoming_, status,
                                   soup_message_get_reason_phrase(outgoing_.get()));
    CopyHeaders(from, to, true);
    SoupMessageBody* body = soup_server_message_get_response_body(incoming_);
    if (HasNoBody(soup_server_message_get_method(incoming_), status)) {
      if (soup_message_headers_get_encoding(from) == SOUP_ENCODING_CONTENT_LENGTH) {
        soup_message_headers_set_content_length(to, soup_message_headers_get_content_length(from));
      }
      soup_message_body_complete(body);
      soup_server_message_unpause(incoming_);
      return;
    }
    // The body passes piece by piece and is dropped once written.
    soup_message_body_set_accumulate(body, FALSE);
    if (soup_message_headers_get_encoding(from) == SOUP_ENCODING_CONTENT_LENGTH) {
      soup_message_headers_set_content_length(to, soup_message_headers_get_content_length(from));
    } else {
      soup_message_headers_set_encoding(to, SOUP_ENCODING_CHUNKED);
    }
    ReadPiece();
  }

  void ReadPiece() {
    if (Gone() || !body_ || reading_) return;
    reading_ = true;
    g_input_stream_read_bytes_async(
        body_.get(), core_->down.Piece(), G_PRIORITY_DEFAULT, cancellable_.get(), &ReadyCalled,
        ReadyData([self = shared_from_this()](GObject* stream, GAsyncResult* result) {
          self->PieceRead(G_INPUT_STREAM(stream), result);
        }));
  }

  void PieceRead(GInputStream* stream, GAsyncResult* result) {
    browser::GErrorOwner error;
    GBytes* piece = g_input_stream_read_bytes_finish(stream, result, error.Out());
    if (!piece || Gone()) {
      if (piece) g_bytes_unref(piece);
      Fail();
      return;
    }
    const std::size_t size = g_bytes_get_size(piece);
    const auto now = Clock::now();
    core_->down.Spend(size, now);
    After(size == 0 ? Clock::duration{} : core_->down.Wait(now),
          [self = shared_from_this(), piece] {
            self->Write(piece);
            g_bytes_unref(piece);
          });
  }

  void Write(GBytes* piece) {
    reading_ = false;
    if (Gone()) return;
    SoupMessageBody* body = soup_server_message_get_response_body(incoming_);
    if (g_bytes_get_size(piece) == 0) {
      body_.reset();
      soup_message_body_complete(body);
    } else {
      soup_message_body_append_bytes(body, piece);
    }
    // Wrote, the piece asks for the next one.
    soup_server_message_unpause(incoming_);
  }

  std::shared_ptr<ProxyCore> core_;
  SoupServerMessage* incoming_;  // none once it is finished
  browser::GObjectOwner<GCancellable> link_cancellable_;
  browser::GObjectOwner<GCancellable> cancellable_;
  gulong link_watch_ = 0;
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> upload_{nullptr, &g_bytes_unref};
  browser::GObjectOwner<GInputStream> upload_reader_;
  browser::GObjectOwner<GOutputStream> upload_writer_;
  std::deque<std::unique_ptr<GBytes, decltype(&g_bytes_unref)>> upload_pieces_;
  bool writing_ = false;  // the first of them is on its way into the pipe
  bool request_read_ = false;
  std::function<void()> answered_;  // the answer, waiting for the request's end
  browser::GObjectOwner<SoupMessage> outgoing_;
  browser::GObjectOwner<GInputStream> body_;
  bool reading_ = false;
};

}  // namespace

void Forward(const std::shared_ptr<ProxyCore>& core, SoupServerMessage* message, bool streamed) {
  std::make_shared<Exchange>(core, message)->Start(streamed);
}

bool ForwardedAlready(SoupServerMessage* message) {
  auto* held = static_cast<std::shared_ptr<Exchange>*>(
      g_object_get_data(G_OBJECT(message), "keshie-exchange"));
  if (!held) return false;
  (*held)->RequestRead();
  return true;
}

}  // namespace proxy

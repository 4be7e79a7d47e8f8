// The one blocking-with-deadline wait over Asio that every network step of
// the FTP client is built on (start an operation, run the context for at most
// the limit, then cancel what is still under way and drain its handlers), and
// the channel that it reads and writes: a TCP socket, with a TLS session on
// top of it once the session is protected.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include "host/tls_session.h"

namespace velmora {

// The context every connection of one FTP client runs on, with the idle hook
// that lets a window repaint while a wait is under way and the question that
// makes every wait give up.
class DeadlineIo {
 public:
  DeadlineIo() = default;
  DeadlineIo(const DeadlineIo&) = delete;
  DeadlineIo& operator=(const DeadlineIo&) = delete;

  asio::io_context& Context() { return io_; }
  // idle and give_up of ClientHooks: asked every slice of a wait, from the
  // thread that waits.
  void SetHooks(std::function<void()> idle, std::function<bool()> give_up) {
    idle_ = std::move(idle);
    give_up_ = std::move(give_up);
  }
  // Whether waits give up now.
  bool Cancelled() const { return give_up_ && give_up_(); }

  // Runs the operations under way until done() or until limit passes (or
  // the waits give up), then calls abort() for whatever has not finished and runs
  // handlers until finished(): every handler the caller started for this
  // wait has run, so that none of them refers to the caller's locals once
  // Wait returns, and no other operation is waited for. True when done()
  // came first.
  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds limit,
            const std::function<void()>& abort, const std::function<bool()>& finished);
  // Wait for one operation, whose handler has run once done() holds.
  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds limit,
            const std::function<void()>& abort) {
    return Wait(done, limit, abort, done);
  }
  // Runs handlers until finished(), for operations that a cancel or a close
  // has aborted: their handlers are ready to run.
  void RunOutUntil(const std::function<bool()>& finished);

 private:
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  asio::io_context io_;
  std::function<void()> idle_;
  std::function<bool()> give_up_;
  std::chrono::steady_clock::time_point last_idle_{};
};

// The outcome of a read or a write: its error (none on success) and the
// bytes it moved.
struct Transferred {
  std::error_code error;
  std::size_t count = 0;
};

// One connection to the host. Each operation is bounded: it gives nothing
// when its limit passed or the wait was cancelled, after aborting what was
// under way; the channel stays open for the caller to close.
class Channel {
 public:
  explicit Channel(DeadlineIo& io) : io_(io), socket_(io.Context()) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  asio::ip::tcp::socket& Socket() { return socket_; }
  bool IsOpen() const { return socket_.is_open(); }

  // From now on reads and writes go through session, which runs over this
  // channel's socket.
  void StartTls(std::unique_ptr<TlsSession> session) { tls_ = std::move(session); }
  TlsSession* Tls() { return tls_.get(); }

  std::optional<std::error_code> Connect(const asio::ip::tcp::endpoint& endpoint,
                                         std::chrono::milliseconds limit);
  std::optional<Transferred> ReadSome(asio::mutable_buffer buffer, std::chrono::milliseconds limit);
  // Writes the whole buffer.
  std::optional<Transferred> Write(asio::const_buffer buffer, std::chrono::milliseconds limit);
  std::optional<std::error_code> Handshake(std::chrono::milliseconds limit);
  // TLS's close_notify; nothing is sent on a channel without TLS.
  std::optional<std::error_code> ShutdownTls(std::chrono::milliseconds limit);

  // Starts a read whose handler a wait of the caller's runs: for waiting on
  // this channel and on something else at once.
  void StartRead(asio::mutable_buffer buffer, TlsSession::TransferHandler handler);
  // Whether a read's error is the orderly end of the host's data: the
  // connection closed, with TLS after the host's close_notify.
  bool EndOfData(const std::error_code& error) const;
  // Whether it is a TLS connection's end without close_notify.
  bool Truncated(const std::error_code& error) const;

  void Cancel();
  // Closes the socket, runs out the handlers of this channel's own
  // operations that the close aborted (never waiting for another channel's)
  // and then drops the TLS session; never fails.
  void Close();

 private:
  // A handler of this channel's that counts the operations under way.
  template <typename Handler>
  auto Counted(Handler handler);

  DeadlineIo& io_;
  asio::ip::tcp::socket socket_;
  std::unique_ptr<TlsSession> tls_;
  int under_way_ = 0;  // operations started whose handlers have not run
};

}  // namespace velmora

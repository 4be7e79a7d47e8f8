// Blocking socket calls over Asio that give up after a time limit, for the
// test peers and the test clients: a broken test fails instead of hanging.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::testing {

inline constexpr std::chrono::milliseconds kDefaultWait{10000};

// A call that did not complete within its limit, or was abandoned by Abort().
class WaitFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One io_context used by one thread at a time. `what` names the step in error
// messages ("reading a command"); network errors raise std::system_error.
// A call that times out closes the socket (or acceptor) it was waiting on.
class BoundedIo {
 public:
  using Clock = std::chrono::steady_clock;

  explicit BoundedIo(std::chrono::milliseconds limit = kDefaultWait) : limit_(limit) {}

  asio::io_context& Context() { return io_; }
  std::chrono::milliseconds Limit() const { return limit_; }
  Clock::time_point Deadline() const { return Clock::now() + limit_; }

  void Connect(asio::ip::tcp::socket& socket, const asio::ip::tcp::endpoint& peer,
               std::string_view what, Clock::time_point deadline);
  void Connect(asio::ip::tcp::socket& socket, const asio::ip::tcp::endpoint& peer,
               std::string_view what) {
    Connect(socket, peer, what, Deadline());
  }
  asio::ip::tcp::socket Accept(asio::ip::tcp::acceptor& acceptor, std::string_view what);
  void Write(asio::ip::tcp::socket& socket, std::string_view bytes, std::string_view what);
  // Appends what arrives to `into`; false at the end of the stream. A reset
  // by the other side raises std::system_error (asio::error::connection_reset).
  bool ReadSome(asio::ip::tcp::socket& socket, std::string& into, std::string_view what,
                Clock::time_point deadline);
  bool ReadSome(asio::ip::tcp::socket& socket, std::string& into, std::string_view what) {
    return ReadSome(socket, into, what, Deadline());
  }
  // Sleeps for `duration` unless aborted first.
  void Sleep(std::chrono::milliseconds duration);

  // Callable from any thread: the call in progress and every later one fail.
  void Abort();

 private:
  struct Outcome {
    std::error_code error;
    std::size_t bytes = 0;
  };
  template <typename Start, typename Cancel>
  Outcome Run(Start start, Cancel cancel, std::string_view what, Clock::time_point deadline);

  asio::io_context io_;
  std::chrono::milliseconds limit_;
  std::atomic<bool> aborted_{false};
};

}  // namespace velmora::testing

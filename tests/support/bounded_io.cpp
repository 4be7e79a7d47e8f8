// Each call starts one asynchronous operation and runs the io_context until
// it completes, the deadline passes or Abort() stops the context.
#include "tests/support/bounded_io.h"

#include <array>
#include <asio/connect.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace velmora::testing {

namespace {

// An operation on an object of another io_context would never run here.
template <typename IoObject>
void CheckOwner(IoObject& object, asio::io_context& io) {
  // Contexts are compared by address, so an object bound to a different io_context fails at once
  // with a logic_error instead of silently waiting until the deadline.
  if (&object.get_executor().context() != &io) {
    throw std::logic_error("a socket of another io_context passed to BoundedIo");
  }
}

}  // namespace

template <typename Start, typename Cancel>
BoundedIo::Outcome BoundedIo::Run(Start start, Cancel cancel, std::string_view what,
                                  Clock::time_point deadline) {
  std::optional<Outcome> outcome;
  // A context that ran out of work or was stopped returns from run at once, so every call restarts
  // it first.
  io_.restart();
  // The flag is read after restart: the restart clears the stop that Abort made, and the flag is
  // what keeps an abort in force for this and every later call.
  if (aborted_) throw WaitFailed(std::string(what) + ": the peer was stopped");
  // The start callback adapts each operation's own completion signature to (error, bytes); the
  // handler fills `outcome` by reference.
  start([&outcome](const std::error_code& error, std::size_t bytes) {
    outcome = Outcome{error, bytes};
  });
  // Returns when the handler has run, when the deadline passes, or when Abort stops the context;
  // only a filled `outcome` shows a completion.
  io_.run_until(deadline);
  if (outcome) return *outcome;
  // The handler still refers to `outcome`: make it complete before leaving.
  cancel();
  // The loop restarts each time because a concurrent Abort can make run_one return without running
  // the handler.
  while (!outcome) {
    io_.restart();
    io_.run_one();
  }
  // Checked before reporting a timeout, because an Abort also ends run_until early.
  if (aborted_) throw WaitFailed(std::string(what) + ": the peer was stopped");
  throw WaitFailed(std::string(what) + ": timed out");
}

void BoundedIo::Connect(asio::ip::tcp::socket& socket, const asio::ip::tcp::endpoint& peer,
                        std::string_view what, Clock::time_point deadline) {
  CheckOwner(socket, io_);
  const Outcome outcome = Run(
      [&](auto done) {
        socket.async_connect(peer, [done](const std::error_code& error) { done(error, 0); });
      },
      [&] {
        std::error_code ignored;
        socket.close(ignored);
      },
      what, deadline);
  // A refused connect arrives here as an error code and becomes std::system_error, not WaitFailed.
  if (outcome.error) throw std::system_error(outcome.error, std::string(what));
}

asio::ip::tcp::socket BoundedIo::Accept(asio::ip::tcp::acceptor& acceptor, std::string_view what) {
  CheckOwner(acceptor, io_);
  // Created on io_, so the returned socket passes CheckOwner in later calls.
  asio::ip::tcp::socket accepted(io_);
  const Outcome outcome = Run(
      [&](auto done) {
        acceptor.async_accept(accepted, [done](const std::error_code& error) { done(error, 0); });
      },
      [&] {
        std::error_code ignored;
        acceptor.close(ignored);
      },
      what, Deadline());
  if (outcome.error) throw std::system_error(outcome.error, std::string(what));
  return accepted;
}

void BoundedIo::Write(asio::ip::tcp::socket& socket, std::string_view bytes,
                      std::string_view what) {
  CheckOwner(socket, io_);
  // async_write completes only when every byte is written or an error occurs, so the byte count is
  // not checked; `bytes` must stay valid, which holds because Run blocks until completion.
  const Outcome outcome = Run(
      [&](auto done) { asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()), done); },
      [&] {
        std::error_code ignored;
        socket.close(ignored);
      },
      what, Deadline());
  if (outcome.error) throw std::system_error(outcome.error, std::string(what));
}

bool BoundedIo::ReadSome(asio::ip::tcp::socket& socket, std::string& into, std::string_view what,
                         Clock::time_point deadline) {
  CheckOwner(socket, io_);
  // One call appends at most 65536 bytes.
  std::array<char, 65536> buffer;
  const Outcome outcome =
      Run([&](auto done) { socket.async_read_some(asio::buffer(buffer), done); },
          [&] {
            std::error_code ignored;
            socket.close(ignored);
          },
          what, deadline);
  // End of stream is tested before the general error check, so it returns false, appends nothing
  // and does not throw.
  if (outcome.error == asio::error::eof) return false;
  if (outcome.error) throw std::system_error(outcome.error, std::string(what));
  // async_read_some may fill only part of the buffer, so only outcome.bytes are appended.
  into.append(buffer.data(), outcome.bytes);
  return true;
}

void BoundedIo::Sleep(std::chrono::milliseconds duration) {
  asio::steady_timer timer(io_, duration);
  // The result is discarded, so a timer error is not reported; the extra second lets the timer
  // finish before the deadline, while an Abort still throws WaitFailed.
  Run(
      [&](auto done) {
        timer.async_wait([done](const std::error_code& error) { done(error, 0); });
      },
      [&] { timer.cancel(); }, "sleeping", Clock::now() + duration + std::chrono::seconds(1));
}

void BoundedIo::Abort() {
  // Set before stop, so a Run woken by the stop sees the flag when it chooses its message.
  aborted_ = true;
  io_.stop();
}

}  // namespace velmora::testing

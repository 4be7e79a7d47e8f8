// The deadline wait and the channel's bounded operations.
#include "host/deadline_io.h"

#include <algorithm>
#include <asio/error.hpp>
#include <asio/write.hpp>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting client lets the window repaint and asks whether to
// give up.
constexpr milliseconds kIdleSlice{25};

}  // namespace

bool DeadlineIo::RunUntil(const std::function<bool()>& done, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!done()) {
    if (Cancelled()) return false;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    Clock::duration slice = deadline - now;
    // Sliced whenever someone may be waiting to be asked.
    if (idle_ || give_up_) slice = std::min<Clock::duration>(slice, kIdleSlice);
    // One handler at a time: with two operations under way (accept and a
    // control read) only the one that completes must end the wait.
    io_.restart();
    io_.run_one_for(slice);
    // Also when the operation has just completed: the reads and writes of a
    // fast transfer complete at once, one after the other, and a window
    // asked only while something is still awaited would never repaint or
    // take Esc until the transfer ends.
    if (idle_ && Clock::now() - last_idle_ >= kIdleSlice) {
      last_idle_ = Clock::now();
      idle_();
    }
  }
  return true;
}

bool DeadlineIo::Wait(const std::function<bool()>& done, milliseconds limit,
                      const std::function<void()>& abort, const std::function<bool()>& finished) {
  const bool settled = RunUntil(done, limit);
  abort();
  RunOutUntil(finished);
  return settled;
}

void DeadlineIo::RunOutUntil(const std::function<bool()>& finished) {
  while (!finished()) {
    io_.restart();
    io_.run_one();
  }
}

template <typename Handler>
auto Channel::Counted(Handler handler) {
  ++under_way_;
  return [this, handler = std::move(handler)](auto&&... results) {
    --under_way_;
    handler(std::forward<decltype(results)>(results)...);
  };
}

Channel::~Channel() {
  Close();
}

std::optional<std::error_code> Channel::Connect(const asio::ip::tcp::endpoint& endpoint,
                                                milliseconds limit) {
  std::optional<std::error_code> result;
  socket_.async_connect(endpoint, Counted([&](std::error_code error) { result = error; }));
  if (!io_.Wait([&] { return result.has_value(); }, limit, [&] { Cancel(); })) return std::nullopt;
  return result;
}

std::optional<Transferred> Channel::ReadSome(asio::mutable_buffer buffer, milliseconds limit) {
  std::optional<Transferred> result;
  StartRead(buffer, [&](std::error_code error, std::size_t count) {
    result = Transferred{error, count};
  });
  // A read that the limit cut off may still have delivered bytes.
  if (!io_.Wait([&] { return result.has_value(); }, limit, [&] { Cancel(); })) {
    if (result && result->count > 0) return result;
    return std::nullopt;
  }
  return result;
}

std::optional<Transferred> Channel::Write(asio::const_buffer buffer, milliseconds limit) {
  std::optional<Transferred> result;
  auto handler = Counted([&](std::error_code error, std::size_t count) {
    result = Transferred{error, count};
  });
  if (tls_) {
    tls_->AsyncWrite(buffer, std::move(handler));
  } else {
    asio::async_write(socket_, buffer, std::move(handler));
  }
  if (!io_.Wait([&] { return result.has_value(); }, limit, [&] { Cancel(); })) return std::nullopt;
  return result;
}

std::optional<std::error_code> Channel::Handshake(milliseconds limit) {
  std::optional<std::error_code> result;
  tls_->AsyncHandshake(Counted([&](std::error_code error) { result = error; }));
  if (!io_.Wait([&] { return result.has_value(); }, limit, [&] { Cancel(); })) return std::nullopt;
  return result;
}

std::optional<std::error_code> Channel::ShutdownTls(milliseconds limit) {
  if (!tls_) return std::error_code();
  std::optional<std::error_code> result;
  tls_->AsyncShutdown(Counted([&](std::error_code error) { result = error; }));
  if (!io_.Wait([&] { return result.has_value(); }, limit, [&] { Cancel(); })) return std::nullopt;
  return result;
}

void Channel::StartRead(asio::mutable_buffer buffer, TlsSession::TransferHandler handler) {
  if (tls_) {
    tls_->AsyncReadSome(buffer, Counted(std::move(handler)));
  } else {
    socket_.async_read_some(buffer, Counted(std::move(handler)));
  }
}

bool Channel::EndOfData(const std::error_code& error) const {
  if (tls_) return tls_->EndOfData(error);
  return error == asio::error::eof;
}

bool Channel::Truncated(const std::error_code& error) const {
  return tls_ && tls_->Truncated(error);
}

void Channel::Cancel() {
  std::error_code ignored;
  socket_.cancel(ignored);
}

void Channel::Close() {
  std::error_code ignored;
  socket_.close(ignored);
  io_.RunOutUntil([this] { return under_way_ == 0; });
  tls_.reset();
}

}  // namespace velmora

// Fills the accept queue of a listener with backlog 0 by connecting until a
// connection attempt stays unanswered; the queued connections are kept open
// and never accepted.
#include "tests/support/full_backlog_listener.h"

#include <asio/ip/address_v4.hpp>
#include <stdexcept>

namespace velmora::testing {

namespace {

// A connect into a queue with room completes at once on loopback; one that
// is still pending after this long has had its SYN dropped.
constexpr std::chrono::milliseconds kQueueProbe{300};
constexpr int kMostQueued = 16;

}  // namespace

FullBacklogListener::FullBacklogListener() : acceptor_(io_.Context()) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
  acceptor_.open(endpoint.protocol());
  acceptor_.bind(endpoint);
  acceptor_.listen(0);
  port_ = acceptor_.local_endpoint().port();
  const asio::ip::tcp::endpoint target(asio::ip::address_v4::loopback(), port_);
  while (queued_.size() < kMostQueued) {
    asio::ip::tcp::socket probe(io_.Context());
    try {
      io_.Connect(probe, target, "filling the accept queue", BoundedIo::Clock::now() + kQueueProbe);
    } catch (const WaitFailed&) {
      return;  // the queue is full; the probe was closed
    }
    queued_.push_back(std::move(probe));
  }
  throw std::runtime_error("the accept queue of the listener on port " + std::to_string(port_) +
                           " never filled");
}

}  // namespace velmora::testing

// A loopback listening socket that accepts nothing: its accept queue is full,
// so a further connect attempt gets no answer at all and hangs (on Linux the
// kernel drops the SYN while net.ipv4.tcp_abort_on_overflow is 0, the
// default) instead of being refused. For tests of connect time limits.
#pragma once

#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bounded_io.h"

namespace velmora::testing {

class FullBacklogListener {
 public:
  FullBacklogListener();
  FullBacklogListener(const FullBacklogListener&) = delete;
  FullBacklogListener& operator=(const FullBacklogListener&) = delete;

  std::uint16_t Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  BoundedIo io_;
  asio::ip::tcp::acceptor acceptor_;
  std::vector<asio::ip::tcp::socket> queued_;
  std::uint16_t port_ = 0;
};

}  // namespace velmora::testing

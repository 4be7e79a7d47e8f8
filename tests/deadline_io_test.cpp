// The deadline wait under the FTP client, once for the limit passing and once
// for a cancel from the idle hook: the read under way is given up, its handler
// has run by the time the call returns, and the channel reads on afterwards.
// And a channel's close, which waits for its own handlers only.
#include "host/deadline_io.h"

#include <gtest/gtest.h>

#include <array>
#include <asio/write.hpp>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>

namespace velmora {
namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;

// A channel connected to a loopback peer socket that sends only when told.
class DeadlineIoTest : public ::testing::Test {
 protected:
  void SetUp() override { Pair(channel_, peer_); }

  void Pair(Channel& channel, tcp::socket& peer) {
    tcp::acceptor listener(io_.Context(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    bool accepted = false;
    listener.async_accept(peer, [&](std::error_code) { accepted = true; });
    std::optional<std::error_code> connected = channel.Connect(listener.local_endpoint(), 5s);
    ASSERT_TRUE(connected.has_value());
    ASSERT_FALSE(*connected);
    io_.RunOutUntil([&] { return accepted; });
    ASSERT_TRUE(peer.is_open());
  }

  // After a wait that gave up: a byte the peer sends now is read whole by the
  // next read, into a buffer of its own.
  void ExpectReadsOn() {
    asio::write(peer_, asio::buffer(std::string_view("x")));
    std::array<char, 16> buffer{};
    std::optional<Transferred> read = channel_.ReadSome(asio::buffer(buffer), 5s);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->error);
    EXPECT_EQ(std::string_view(buffer.data(), read->count), "x");
  }

  DeadlineIo io_;
  tcp::socket peer_{io_.Context()};
  Channel channel_{io_};
};

TEST_F(DeadlineIoTest, ReadGivesUpWhenTheLimitPasses) {
  std::array<char, 16> buffer{};
  EXPECT_FALSE(channel_.ReadSome(asio::buffer(buffer), 50ms).has_value());
  EXPECT_FALSE(io_.Cancelled());
  EXPECT_TRUE(channel_.IsOpen());
  ExpectReadsOn();
}

TEST_F(DeadlineIoTest, CancelFromTheIdleHookEndsTheWaitAndTheLaterOnes) {
  int idle_calls = 0;
  bool cancelled = false;
  io_.SetHooks(
      [&] {
        ++idle_calls;
        cancelled = true;
      },
      [&] { return cancelled; });
  std::array<char, 16> buffer{};
  // A limit far beyond the test's run: only the cancel can end it.
  EXPECT_FALSE(channel_.ReadSome(asio::buffer(buffer), 24h).has_value());
  EXPECT_TRUE(io_.Cancelled());
  EXPECT_EQ(idle_calls, 1);
  EXPECT_FALSE(channel_.ReadSome(asio::buffer(buffer), 24h).has_value());
  EXPECT_EQ(idle_calls, 1);

  cancelled = false;
  ExpectReadsOn();
}

// Reads that complete at once, as those of a transfer faster than its
// reader do, still let the window paint once a slice has passed: the idle
// hook is called after each read that comes more than a slice after the
// last call, though none of them ever waited.
TEST_F(DeadlineIoTest, ReadsThatCompleteAtOnceStillCallTheIdleHook) {
  int idle_calls = 0;
  io_.SetHooks([&] { ++idle_calls; }, {});
  asio::write(peer_, asio::buffer(std::string(4096, 'x')));
  std::array<char, 16> buffer{};
  for (int read = 0; read < 5; ++read) {
    std::this_thread::sleep_for(30ms);
    const std::optional<Transferred> got = channel_.ReadSome(asio::buffer(buffer), 5s);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->count, buffer.size());
  }
  EXPECT_GE(idle_calls, 5);
}

// Without an idle hook, as on the threads of further connections and in
// velmora-cli, the wait still asks whether to give up a few times a second.
TEST_F(DeadlineIoTest, GiveUpIsAskedWithoutAnIdleHook) {
  std::atomic<bool> cancelled{false};
  io_.SetHooks({}, [&] { return cancelled.load(); });
  std::thread cancel([&] {
    std::this_thread::sleep_for(100ms);
    cancelled = true;
  });
  std::array<char, 16> buffer{};
  EXPECT_FALSE(channel_.ReadSome(asio::buffer(buffer), 24h).has_value());
  cancel.join();
  EXPECT_TRUE(io_.Cancelled());
}

// The data connection closes while the control connection's read is under
// way: the close runs out the data channel's own aborted handlers and
// returns, leaving the other read pending until the host's reply comes. A
// close that ran the context out would wait for that reply, which the peer
// sends only later, and would return with the read done.
TEST_F(DeadlineIoTest, ClosingOneChannelLeavesAnotherChannelsReadPending) {
  Channel data(io_);
  tcp::socket data_peer(io_.Context());
  Pair(data, data_peer);
  std::array<char, 16> data_buffer{};
  bool data_read_done = false;
  data.StartRead(asio::buffer(data_buffer),
                 [&](std::error_code, std::size_t) { data_read_done = true; });
  std::array<char, 16> buffer{};
  std::optional<Transferred> control_read;
  channel_.StartRead(asio::buffer(buffer), [&](std::error_code error, std::size_t count) {
    control_read = Transferred{error, count};
  });
  std::thread reply([this] {
    std::this_thread::sleep_for(300ms);
    asio::write(peer_, asio::buffer(std::string_view("y")));
  });

  data.Close();
  EXPECT_TRUE(data_read_done);
  EXPECT_FALSE(control_read.has_value());

  io_.RunOutUntil([&] { return control_read.has_value(); });
  reply.join();
  EXPECT_FALSE(control_read->error);
  EXPECT_EQ(std::string_view(buffer.data(), control_read->count), "y");
}

}  // namespace
}  // namespace velmora

// A loopback FTP server for tests whose side of the dialogue is a script run
// on its own thread for one control connection. It records every command
// line and every data byte it receives and can play faults: silence, a
// dropped or reset connection, a reset data connection.
#pragma once

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/bounded_io.h"

namespace velmora::testing {

namespace detail {
struct PeerRecord;
}

// The peer's end of one data connection.
class DataLink {
 public:
  DataLink(DataLink&&) noexcept = default;
  DataLink& operator=(DataLink&&) noexcept = default;

  void Send(std::string_view bytes);
  // Reads until the client closes its side; the bytes are also added to the
  // peer's ReceivedData().
  std::string ReceiveAll();
  // Reads until count bytes have come (fewer if the client closes first);
  // they are added to ReceivedData() too.
  std::string Receive(std::size_t count);
  // Ends the connection in order (FIN).
  void Close();
  // Aborts the connection (RST).
  void Reset();

 private:
  friend class PeerSession;
  DataLink(detail::PeerRecord& record, asio::ip::tcp::socket socket)
      : record_(&record), socket_(std::move(socket)) {}

  detail::PeerRecord* record_;
  asio::ip::tcp::socket socket_;
};

// The peer's side of one control connection, handed to the script. Every
// call that waits gives up after the peer's wait limit and throws, which
// ends the script and is reported by ScriptedPeer::Finish().
class PeerSession {
 public:
  PeerSession(detail::PeerRecord& record, asio::ip::tcp::socket control)
      : record_(record), control_(std::move(control)) {}

  void Send(std::string_view raw);
  void Reply(std::string_view line);
  // The next command line without its CR LF. A PORT command also sets the
  // address OpenData() connects to.
  std::string ReadCommand();
  // Record a failure unless the next command is exactly `command`, or starts
  // with `prefix`; the script goes on either way.
  void Expect(std::string_view command);
  std::string ExpectPrefix(std::string_view prefix);  // returns the whole command
  // Greeting, USER (331), PASS (230), TYPE A, TYPE C n or TYPE I (200), SYST (215
  // naming OS/400), SITE NAMEFMT 0 (250), with the host's own reply texts.
  void Login();
  // Exactly `type` ("TYPE A", "TYPE C n" or "TYPE I"), answered 200 as in Login().
  void ExpectType(std::string_view type);
  // A PORT command, answered "200 PORT subcommand request successful.".
  void ExpectPort();
  // Connects to the address of the last PORT command received, from the
  // given loopback source address (any port) or the system's choice.
  DataLink OpenData(const std::string& source_address = "");
  // A PASV command, answered 227 with the port of a new loopback listener
  // and the address numbers given ("127,0,0,1": the real one).
  void ExpectPasv(std::string_view named_address = "127,0,0,1");
  // An EPSV command, answered 229 with the port of a new loopback listener
  // between four delimiters: '|' as RFC 2428 shows them, '!' as IBM i sends.
  void ExpectEpsv(char delimiter = '|');
  // The client's connection to the listener of the last PASV or EPSV.
  DataLink AcceptData();
  // Reads until the client closes the control connection, recording the
  // lines that arrive as commands.
  void WaitForClose();
  void Drop();
  void Reset();
  void Stall(std::chrono::milliseconds duration);

 private:
  void Fail(std::string message);
  // Answers a TYPE command with the host's words; false when it names no type the host knows.
  bool AnswerType(const std::string& type);

  detail::PeerRecord& record_;
  asio::ip::tcp::socket control_;
  std::string pending_;
  std::optional<asio::ip::tcp::endpoint> port_;
  std::optional<asio::ip::tcp::acceptor> passive_;
};

class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::function<void(PeerSession&)> script,
                        std::chrono::milliseconds wait_limit = kDefaultWait);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  std::string Address() const;
  std::vector<std::string> Commands() const;
  std::string ReceivedData() const;
  // Waits until the script has ended (bounded) and returns the failures it
  // recorded: mismatched commands, timeouts, exceptions, a client that never
  // connected. Empty when everything went as scripted.
  std::vector<std::string> Finish();

 private:
  std::unique_ptr<detail::PeerRecord> record_;
  std::uint16_t port_ = 0;
  std::future<void> done_;
  std::thread thread_;
};

// For EXPECT_PEER_OK: passes when Finish() reports no failure.
::testing::AssertionResult PeerFinishedOk(const char* expression, ScriptedPeer& peer);

}  // namespace velmora::testing

#define EXPECT_PEER_OK(peer) EXPECT_PRED_FORMAT1(::velmora::testing::PeerFinishedOk, peer)

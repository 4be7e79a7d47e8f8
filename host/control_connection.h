// The control connection of the FTP client: the host's address resolved and
// connected, the login (with AUTH TLS, PBSZ and PROT when the session is
// protected), command lines out and replies in through one queue, each wait
// within its limit.
#pragma once

#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line.h"
#include "host/deadline_io.h"
#include "host/ftp_types.h"
#include "host/reply.h"
#include "host/reply_queue.h"
#include "host/tls_session.h"

namespace velmora {

// Throws what FtpClient documents. Any wait that passes its limit, any
// broken connection, and any failure after which the replies still owed do
// not come in time leave it closed: a connection stays open only while every
// reply can be told from the next, and the next operation logs in again.
class ControlConnection {
 public:
  explicit ControlConnection(DeadlineIo& io);
  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  void SetTrace(std::function<void(std::string_view)> trace) { trace_ = std::move(trace); }
  void SetWaitLimits(const WaitLimits& limits) { limits_ = limits; }
  const WaitLimits& Limits() const { return limits_; }

  // Connects to host (as typed: the certificate check and the messages use
  // it) and logs in, ending with type_command ("TYPE I", "TYPE A", "TYPE C
  // 1208"); closed again on any failure. With TLS the CA file is read before
  // anything is sent.
  void ConnectAndLogin(const std::string& host, std::uint16_t port, const Credentials& credentials,
                       std::optional<std::chrono::milliseconds> connect_limit,
                       const ConnectionMode& mode, const CommandLine& type_command);
  bool IsOpen() const { return channel_.IsOpen(); }
  // Shuts down the sending side and closes; sends nothing, never fails.
  void Disconnect();
  // Closes at once and forgets every reply owed or held.
  void Close();

  const ConnectionMode& Mode() const { return mode_; }
  const std::string& Host() const { return host_; }
  asio::ip::tcp::endpoint LocalEndpoint();
  // The peer's address, to which every data connection must go or come from.
  asio::ip::address PeerAddress();
  // The session's TLS credentials, and the control connection's own TLS
  // session that data connections resume; null without TLS.
  TlsCredentials* Credentials() { return credentials_.get(); }
  const TlsSession* Tls() { return channel_.Tls(); }

  // Writes line and pushes what it expects; its reply is read by a later
  // wait, in its turn.
  Ticket Send(const CommandLine& line, Expectation expectation);
  // The final reply to ticket. A refusal of a command that fails on one,
  // ticket's or an earlier command's, raises ReplyError with the host's
  // words once the connection is back in step (BringInStep).
  Reply Await(Ticket ticket);
  // Returns once ticket's command is under way (a 1xx) or has succeeded;
  // raises as Await does a refusal of an earlier command, and ticket's own
  // when no 1xx came before it.
  void AwaitUnderWay(Ticket ticket);
  bool Refused(Ticket ticket) const { return queue_.Refused(ticket); }
  // Raises, as Await does, the oldest refusal held: of any command, or of a
  // command sent before ticket only.
  void RaiseRefusal(std::optional<Ticket> before = std::nullopt);
  // Sends line and reads its reply; ReplyError unless its code is accepted
  // (an empty list takes every code).
  Reply SendCommand(const CommandLine& line, std::initializer_list<int> accepted);

  // One wait on the control connection beside an operation of the caller's
  // own, started before the call: the replies that arrive go to the queue,
  // and the wait ends when a read of the control connection completes or
  // other_done() holds; abort_other then stops the caller's operation, whose
  // handler has run once other_finished() holds. False when limit passed.
  bool WaitBeside(const std::function<bool()>& other_done, std::chrono::milliseconds limit,
                  const std::function<void()>& abort_other,
                  const std::function<bool()>& other_finished);

  // The one routine after a failure of the operation under way: the replies
  // still owed are awaited within after_abort, so that the next command
  // meets its own reply, and the answers not taken are dropped; when they do
  // not come, or the connection breaks meanwhile, it is closed. Returns the
  // final reply to of_interest when it came. Never fails.
  std::optional<Reply> BringInStep(std::optional<Ticket> of_interest = std::nullopt);

  // Closes the connection and raises TimeoutError with message, or
  // CancelledError when the wait gave up for a Cancel.
  [[noreturn]] void TimedOut(const std::string& message);
  void Trace(const std::string& line);

 private:
  // where ends every message of a failure: the host and the port.
  std::vector<asio::ip::address> Resolve(const std::string& host, const std::string& where);
  void Connect(const std::vector<asio::ip::address>& addresses, std::uint16_t port,
               std::optional<std::chrono::milliseconds> limit, const std::string& where);
  void Login(const CommandLine& user, const CommandLine& password, const CommandLine& type_command);
  void StartTls();
  // One read of the control connection within limit, its bytes fed to the
  // queue; false when the limit passed.
  bool ReadOnce(std::chrono::milliseconds limit);
  // Bytes read on the control connection, for the queue; a breach of the
  // protocol closes the connection.
  void Feed(std::string_view bytes);

  DeadlineIo& io_;
  Channel channel_;
  ReplyQueue queue_;
  std::function<void(std::string_view)> trace_;
  WaitLimits limits_;
  ConnectionMode mode_;
  std::string host_;
  std::unique_ptr<TlsCredentials> credentials_;
};

// The message of a failed TLS handshake with host; where says which
// connection it was, after the host's name (" on the data connection").
std::string HandshakeFailure(const std::string& host, std::string_view where,
                             const TlsFailure& failure);

// The addresses a host name resolved to, in the order they are tried: the
// IPv4 ones first, as a host without IPv6 has always been reached, then the
// IPv6 ones, each in the resolver's order, every address once.
std::vector<asio::ip::address> InConnectOrder(const std::vector<asio::ip::address>& resolved);

// The message of a handshake with host that settled on protocol, older than
// TLS 1.2; where as for HandshakeFailure.
std::string OutdatedProtocolFailure(const std::string& host, std::string_view where,
                                    const std::string& protocol);

// What a command whose reply codes in accepted mean success expects; an
// empty list takes every final code.
Expectation Expecting(std::initializer_list<int> accepted, Otherwise otherwise = Otherwise::kFail);

}  // namespace velmora

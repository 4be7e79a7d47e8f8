// The control connection of the FTP client: the host's address resolved and
// connected, the login (with AUTH TLS, PBSZ and PROT when the session is
// protected), command lines out and replies in, each within its limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/deadline_io.h"
#include "host/ftp_client.h"
#include "host/reply.h"
#include "host/tls_session.h"

namespace velmora {

// Throws what FtpClient documents. Any wait that passes its limit, and any
// broken connection, leaves it closed.
class ControlConnection {
 public:
  explicit ControlConnection(DeadlineIo& io) : io_(io), channel_(io) {}
  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  void SetTrace(std::function<void(std::string_view)> trace) { trace_ = std::move(trace); }
  const std::function<void(std::string_view)>& TraceHook() const { return trace_; }
  void SetWaitLimits(const WaitLimits& limits) { limits_ = limits; }
  const WaitLimits& Limits() const { return limits_; }

  // Connects to host (as typed: the certificate check and the messages use
  // it) and logs in, ending with type_command ("TYPE I", "TYPE A", "TYPE C
  // 1208"); closed again on any failure. With TLS the CA file is read before
  // anything is sent.
  void ConnectAndLogin(const std::string& host, std::uint16_t port, const Credentials& credentials,
                       std::optional<std::chrono::milliseconds> connect_limit,
                       const ConnectionMode& mode, const std::string& type_command);
  bool IsOpen() const { return channel_.IsOpen(); }
  // Shuts down the sending side and closes; sends nothing, never fails.
  void Disconnect();
  // Closes at once and forgets any reply bytes held.
  void Close();

  const ConnectionMode& Mode() const { return mode_; }
  const std::string& Host() const { return host_; }
  Channel& Connection() { return channel_; }
  // The peer's address, to which every data connection must go or come from.
  asio::ip::address PeerAddress();
  // The session's TLS credentials, and the control connection's own TLS
  // session that data connections resume; null without TLS.
  TlsCredentials* Credentials() { return credentials_.get(); }

  void SendLine(std::string_view line);
  // Sends line and returns without waiting for its reply, which is read,
  // whatever its code, and dropped before any later reply is taken.
  void Post(std::string_view line);
  // A reply within limit of silence, else TimeoutError with the connection
  // closed; WaitForReply gives nothing instead and leaves it open.
  Reply ReadReply(std::chrono::milliseconds limit);
  std::optional<Reply> WaitForReply(std::chrono::milliseconds limit);
  // Sends line and reads its reply; ReplyError unless its code is accepted
  // (an empty list takes every code).
  Reply SendCommand(std::string_view line, std::initializer_list<int> accepted);
  // Bytes read on the control connection by a wait of the caller's own.
  void Append(std::string_view bytes) { replies_.Append(bytes); }
  // The next reply among the bytes held, traced; nothing until it is whole.
  // The replies of posted commands come first and are dropped.
  std::optional<Reply> TakeReply();
  // A reply taken too early, handed out again by the next TakeReply.
  void PutBack(Reply reply) { early_ = std::move(reply); }
  // Some hosts that report a broken transfer with 426 or 450 send one more
  // reply, others none: reads it, with a short wait for a host that has
  // nothing more to say, so that the connection stays in step.
  void SkipReplyAfterBreak();

  // Closes the connection and raises TimeoutError with message, or
  // CancelledError when the wait gave up for a Cancel.
  [[noreturn]] void TimedOut(const std::string& message);
  void Trace(const std::string& line);

 private:
  asio::ip::address Resolve(const std::string& host);
  void Connect(const asio::ip::tcp::endpoint& endpoint,
               std::optional<std::chrono::milliseconds> limit);
  void Login(const velmora::Credentials& credentials, const std::string& type_command);
  void StartTls();

  DeadlineIo& io_;
  Channel channel_;
  ReplyReader replies_;
  std::function<void(std::string_view)> trace_;
  WaitLimits limits_;
  ConnectionMode mode_;
  std::string host_;
  std::unique_ptr<TlsCredentials> credentials_;
  std::size_t posted_ = 0;  // replies of posted commands still to come
  std::optional<Reply> early_;
};

// Whether code is in accepted; an empty list takes every code.
bool Accepts(int code, std::initializer_list<int> accepted);

// The message of a failed TLS handshake with host; where says which
// connection it was, after the host's name (" on the data connection").
std::string HandshakeFailure(const std::string& host, std::string_view where,
                             const TlsFailure& failure);

// The reply's text on one line, for a message that goes on after it.
std::string OneLine(const Reply& reply);

}  // namespace velmora

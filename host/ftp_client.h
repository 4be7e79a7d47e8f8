// An FTP client after RFC 959 over standalone Asio: control connection with
// automatic login, commands and replies, and active or passive data
// connections whose bytes stream to and from the caller a piece at a time, in
// plain FTP or explicit FTP over TLS (RFC 4217). Every wait is bounded; while
// it waits, the client calls an idle hook so that a window can repaint. The
// network machinery stays behind this interface, inside host/.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/command_line.h"
#include "host/ftp_types.h"
#include "host/reply.h"
#include "host/reply_queue.h"

namespace velmora {

// The host's confirmation of an upload, still to come once its data is sent.
struct Upload {
  Ticket ticket = 0;
};

// Every call may throw: SocketError and ConnectionClosedError for the network,
// TimeoutError when a wait passes its limit (the control connection is then
// closed), CancelledError when it gives up as the hooks' give_up asks,
// ReplyError for a reply code the step does not accept, BrokenUploadError
// for an upload whose confirmation did not come, TlsError when TLS cannot be
// set up or a protected transfer is cut, ProtocolError for an over-long
// reply line or reply, a reply out of step, or a command line holding CR, LF
// or NUL.
class FtpClient {
 public:
  FtpClient();
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  void SetHooks(ClientHooks hooks);
  void SetWaitLimits(const WaitLimits& limits);
  const WaitLimits& Limits() const;

  // host is an IPv4 or IPv6 address, or a name whose addresses are tried in
  // turn, the IPv4 ones first; data connections use the family of the
  // control connection. Opens the control connection and logs in:
  // greeting 220, with TLS AUTH TLS (234), the handshake, PBSZ 0 and PROT P
  // (200), then USER (230 or 331), PASS only after 331, TYPE of the current
  // transfer type, SYST, and SITE NAMEFMT 0 when SYST names OS/400 (any
  // reply). With a connect limit, a TCP connection not made within it raises
  // "Connect timed out." (then the host and the port); without one the
  // system's own wait applies. Any
  // failure closes the connection; a TLS failure happens before USER is
  // sent, and a CA file is read before the host is contacted.
  void ConnectAndLogin(const std::string& host, std::uint16_t port, const Credentials& credentials,
                       std::optional<std::chrono::milliseconds> connect_limit,
                       const ConnectionMode& mode = {});
  // Whether a control connection is held; no traffic, so a connection the
  // host dropped while idle counts until the next command fails.
  bool Connected() const;
  // Shuts down the sending side and closes; sends nothing, never fails.
  void Disconnect();

  // Writes line and returns without waiting for its reply, which is read in
  // its turn when a later reply is awaited: so that the host answers several
  // lines in one wait. What the reply means is expectation's: a refusal of a
  // command that fails on one raises ReplyError from the wait that reads it.
  Ticket Send(const CommandLine& line, Expectation expectation);
  // The final reply to ticket (not a kIgnore one): raises as Send says.
  Reply Await(Ticket ticket);
  // Sends one command line and reads its reply; raises ReplyError unless the
  // code is accepted. An empty accepted list takes every code.
  Reply SendCommand(const CommandLine& line, std::initializer_list<int> accepted);

  // Sends "TYPE I", or for text "TYPE " + the text type, when the type
  // changes and a connection is open.
  void SetTransferType(TransferType type);
  // What text transfers name after TYPE: "A" (the host's own ASCII CCSID,
  // the default) or "C ccsid". Sent from the next login or change of
  // transfer type on.
  void SetTextType(std::string type);

  // command is "RETR <path>": hands the file's bytes to sink as they arrive
  // and returns once the host has confirmed the transfer complete. An
  // exception from sink abandons the transfer and leaves Retrieve. In active
  // mode only a data connection from the control connection's peer address
  // is taken; any other is closed at once.
  void Retrieve(const CommandLine& command, const DataSink& sink);
  // command is "STOR <path>" or "APPE <path>": uploads what source gives, in
  // pieces of at most kStorePiece bytes, and returns once the data is sent,
  // with the ticket of the host's confirmation still to come (Await), so
  // that further commands can go before it. An exception from source breaks
  // the data connection off with a reset, so that the host does not take the
  // upload as complete, and leaves Store. A data connection that the host
  // breaks off raises SocketError whose message goes on with the host's
  // reply (when one comes within after_abort) and with the member on the
  // host maybe incomplete, the local file unchanged.
  Upload Store(const CommandLine& command, const DataSource& source);
  // The confirmation of upload. Failing to have it (the host's refusal, as
  // 451, or a broken or silent control connection) raises
  // BrokenUploadError: the failure's words, then that the member on the
  // host may now be incomplete.
  void Await(Upload upload);

  static constexpr std::size_t kStorePiece = 32768;
  static constexpr std::size_t kRetrievePiece = 256 * 1024;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora

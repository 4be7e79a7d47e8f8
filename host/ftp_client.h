// An FTP client after RFC 959 over standalone Asio: control connection with
// automatic login, commands and replies, and active-mode data connections
// that carry whole transfers to and from memory. Every wait is bounded; while
// it waits, the client calls an idle hook so that a window can repaint.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "host/reply.h"
#include "text/byte_blocks.h"
#include "text/lines.h"

namespace velmora {

enum class TransferType { kBinary, kAscii };

// How long the client waits before it gives up. The connect limit is chosen
// per call; these bound everything after it.
struct WaitLimits {
  std::chrono::milliseconds reply{60000};            // silence while a reply is awaited
  std::chrono::milliseconds data_open{30000};        // the host opening the data connection
  std::chrono::milliseconds data_silence{60000};     // silence on an open data connection
  std::chrono::milliseconds after_abort{5000};       // the reply that follows a 426 or 450
  std::chrono::milliseconds system_connect{120000};  // a connect with the system's own wait
};

struct Credentials {
  std::string user;
  std::string password;
};

// Throws ProtocolError when line holds CR, LF or NUL: such a line would carry
// a second command to the host.
void CheckCommandLine(std::string_view line);

// Every call may throw: SocketError and ConnectionClosedError for the network,
// TimeoutError when a wait passes its limit (the control connection is then
// closed), CancelledError when it gives up after Cancel, ReplyError for a reply code the step does
// not accept, ProtocolError for an over-long reply line or a command line holding CR, LF or NUL.
class FtpClient {
 public:
  FtpClient();
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  void SetIdleHook(std::function<void()> idle) { idle_ = std::move(idle); }
  // Receives every command sent ("> USER X", the password as ****) and every
  // reply line ("< 331 Enter password.").
  void SetTrace(std::function<void(std::string_view)> trace) { trace_ = std::move(trace); }
  void SetWaitLimits(const WaitLimits& limits) { limits_ = limits; }
  // Called from the idle hook: the wait under way, and every later one until
  // the next ConnectAndLogin, gives up as a timeout does (data and control
  // connections closed) but raises CancelledError.
  void Cancel() { cancelled_ = true; }

  // Opens the control connection and logs in: greeting 220, USER (230 or
  // 331), PASS only after 331, TYPE of the current transfer type, SYST. With a
  // connect limit, a TCP connection not made within it raises "Connect timed
  // out."; without one the system's own wait applies. Any failure closes the
  // connection.
  void ConnectAndLogin(const std::string& host, std::uint16_t port, const Credentials& credentials,
                       std::optional<std::chrono::milliseconds> connect_limit);
  // Whether a control connection is held; no traffic, so a connection the
  // host dropped while idle counts until the next command fails.
  bool Connected() const;
  // Shuts down the sending side and closes; sends nothing, never fails.
  void Disconnect();

  // Sends one command line and reads its reply; raises ReplyError unless the
  // code is accepted. An empty accepted list takes every code.
  Reply SendCommand(std::string_view line, std::initializer_list<int> accepted);

  // Sends "TYPE A" or "TYPE I" when the type changes and a connection is open.
  void SetTransferType(TransferType type);

  // command is "RETR <path>": the whole file into a new stream.
  MemoryStream Retrieve(std::string_view command);
  // command is "STOR <path>" or "APPE <path>": uploads GetText() of lines in
  // pieces of at most kStorePiece bytes.
  void Store(std::string_view command, const Lines& lines);

  static constexpr std::size_t kStorePiece = 32768;

 private:
  asio::ip::address_v4 Resolve(const std::string& host);
  void ConnectSocket(const asio::ip::tcp::endpoint& endpoint,
                     std::optional<std::chrono::milliseconds> limit);
  void Login(const Credentials& credentials);
  void SendLine(std::string_view line);
  std::optional<Reply> TakeReply();
  // A reply within limit of silence, else TimeoutError with the connection
  // closed; WaitForReply gives nothing instead and leaves it open.
  Reply ReadReply(std::chrono::milliseconds limit);
  std::optional<Reply> WaitForReply(std::chrono::milliseconds limit);
  Reply Expect(const Reply& reply, std::initializer_list<int> accepted);

  asio::ip::tcp::acceptor OpenDataListener();
  asio::ip::tcp::socket OpenDataConnection(std::string_view command,
                                           std::initializer_list<int> accepted);
  asio::ip::tcp::socket AcceptData(asio::ip::tcp::acceptor& listener);
  void WriteData(asio::ip::tcp::socket& data, std::string_view bytes);
  void ReadCompletion();
  void SkipReplyAfterBreak();
  [[noreturn]] void FailTransfer(asio::ip::tcp::socket& data, const std::error_code& error);
  void CloseControl();

  template <typename Done>
  bool RunUntil(Done done, std::chrono::milliseconds limit);
  [[noreturn]] void TimedOut(const std::string& message);

  asio::io_context io_;
  asio::ip::tcp::socket control_;
  std::string received_;
  TransferType transfer_type_ = TransferType::kBinary;
  WaitLimits limits_;
  std::function<void()> idle_;
  bool cancelled_ = false;
  std::chrono::steady_clock::time_point last_idle_;
  std::function<void(std::string_view)> trace_;
};

}  // namespace velmora

// The control dialogue: connect, log in, commands and replies.
#include "host/control_connection.h"

#include <algorithm>
#include <array>
#include <asio/error.hpp>
#include <utility>

#include "host/host_error.h"
#include "host/socket_errors.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using asio::ip::tcp;
using std::chrono::milliseconds;

constexpr char kReplyTimeout[] = "Timed out waiting for the host's reply.";
constexpr char kSendTimeout[] = "Timed out sending a command to the host.";

// The largest CA file read, as for the settings file.
constexpr std::size_t kMaxCaFile = std::size_t{1} << 20;

std::string ForTrace(std::string_view line) {
  if (line.size() >= 5 && SameTextIgnoringCase(line.substr(0, 5), "PASS ")) return "PASS ****";
  return std::string(line);
}

bool NamesOs400(const Reply& reply) {
  return !reply.lines.empty() && reply.lines.front().find("OS/400") != std::string::npos;
}

}  // namespace

bool Accepts(int code, std::initializer_list<int> accepted) {
  return accepted.size() == 0 ||
         std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

std::string OneLine(const Reply& reply) {
  std::string text = reply.Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void CheckCommandLine(std::string_view line) {
  std::size_t bad = line.find_first_of(std::string_view("\r\n\0", 3));
  if (bad != std::string_view::npos) {
    throw ProtocolError("The command for the host holds a line break or a NUL character: " +
                        ForTrace(line.substr(0, bad)));
  }
}

void ControlConnection::ConnectAndLogin(const std::string& host, std::uint16_t port,
                                        const velmora::Credentials& credentials,
                                        std::optional<milliseconds> connect_limit,
                                        const ConnectionMode& mode,
                                        const std::string& type_command) {
  CheckCommandLine("USER " + credentials.user);
  CheckCommandLine("PASS " + credentials.password);
  Disconnect();
  mode_ = mode;
  host_ = host;
  credentials_.reset();
  if (mode.tls) {
    std::string pem;
    if (!mode.ca_file.empty()) {
      // Opened without waiting and read only when it is a regular file of
      // bounded size: a FIFO or a device would hold the login for ever.
      std::optional<MemoryStream> bytes;
      try {
        bytes = ReadWholeFileUpTo(mode.ca_file, kMaxCaFile);
      } catch (const Error& error) {
        throw TlsError(std::string("The certificate file cannot be read: ") + error.what());
      }
      if (!bytes) {
        throw TlsError("The certificate file \"" + mode.ca_file +
                       "\" cannot be read: it is larger than 1 MiB.");
      }
      pem = StreamToText(*bytes);
    }
    credentials_ = TlsCredentials::Create(host, pem, mode.ca_file);
  }
  Connect(tcp::endpoint(Resolve(host), port), connect_limit);
  try {
    Login(credentials, type_command);
  } catch (...) {
    Disconnect();
    throw;
  }
}

asio::ip::address ControlConnection::Resolve(const std::string& host) {
  std::error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  if (!error) return address;
  if (SameTextIgnoringCase(host, "LOCALHOST")) return asio::ip::address_v4::loopback();
  // The lookup runs within the system resolver's own limits; waiting for it
  // here lets the window repaint meanwhile.
  tcp::resolver resolver(io_.Context());
  std::optional<std::error_code> result;
  tcp::resolver::results_type found;
  resolver.async_resolve(host, "",
                         [&](std::error_code lookup_error, tcp::resolver::results_type results) {
                           result = lookup_error;
                           found = std::move(results);
                         });
  if (!io_.Wait([&] { return result.has_value(); }, limits_.system_connect,
                [&] { resolver.cancel(); })) {
    if (io_.Cancelled()) throw CancelledError();
    throw TimeoutError("Timed out looking up the host name " + host + ".");
  }
  if (*result) ThrowSocketError(*result);
  // The first IPv4 address, as a host without IPv6 has always been reached;
  // else the first IPv6 one.
  for (const auto& entry : found) {
    if (entry.endpoint().address().is_v4()) return entry.endpoint().address();
  }
  if (found.empty()) ThrowSocketError(asio::error::host_not_found);
  return found.begin()->endpoint().address();
}

void ControlConnection::Connect(const tcp::endpoint& endpoint, std::optional<milliseconds> limit) {
  std::optional<std::error_code> result =
      channel_.Connect(endpoint, limit.value_or(limits_.system_connect));
  if (!result) {
    Close();
    if (io_.Cancelled()) throw CancelledError();
    if (limit) throw TimeoutError("Connect timed out.");
    ThrowSocketError(asio::error::timed_out);
  }
  if (*result) {
    Close();
    ThrowSocketError(*result);
  }
  std::error_code ignored;
  channel_.Socket().set_option(tcp::no_delay(true), ignored);
}

void ControlConnection::Login(const velmora::Credentials& credentials,
                              const std::string& type_command) {
  const Reply greeting = ReadReply(limits_.reply);
  if (greeting.code != 220) throw ReplyError(greeting.Text());
  if (mode_.tls) StartTls();
  Reply user = SendCommand("USER " + credentials.user, {230, 331});
  if (user.code == 331) SendCommand("PASS " + credentials.password, {230});
  SendCommand(type_command, {200});
  Reply system = SendCommand("SYST", {200, 215, 500});
  // The IBM i server's naming format is a host setting; LIB/FILE.MEMBER
  // paths need format 0.
  if (system.code == 215 && NamesOs400(system)) SendCommand("SITE NAMEFMT 0", {});
}

void ControlConnection::StartTls() {
  Reply auth = SendCommand("AUTH TLS", {});
  if (auth.code != 234) {
    throw TlsError("Host \"" + host_ +
                   "\" refused TLS (AUTH TLS): " + MessageForDisplay(OneLine(auth)));
  }
  // Bytes that came after the 234 were sent in clear and are not the
  // protected session's: they are dropped.
  replies_.Clear();
  channel_.StartTls(credentials_->NewSession(channel_.Socket(), nullptr));
  std::optional<std::error_code> result = channel_.Handshake(limits_.reply);
  if (!result) TimedOut("Timed out in the TLS handshake with host \"" + host_ + "\".");
  if (*result) throw TlsError(HandshakeFailure(host_, "", channel_.Tls()->Failure(*result)));
  Trace("* TLS " + channel_.Tls()->Description());
  // Refused, either step would leave the data connections in clear: the
  // session ends before USER.
  for (const char* step : {"PBSZ 0", "PROT P"}) {
    const Reply reply = SendCommand(step, {});
    if (reply.code != 200) {
      throw TlsError("Host \"" + host_ + "\" refused " + step +
                     ", a step of setting up TLS: " + MessageForDisplay(OneLine(reply)));
    }
  }
}

void ControlConnection::Disconnect() {
  if (!channel_.IsOpen()) return;
  std::error_code ignored;
  channel_.Socket().shutdown(tcp::socket::shutdown_send, ignored);
  Close();
}

void ControlConnection::Close() {
  channel_.Close();
  replies_.Clear();
  posted_ = 0;
  early_.reset();
}

asio::ip::address ControlConnection::PeerAddress() {
  std::error_code error;
  const tcp::endpoint peer = channel_.Socket().remote_endpoint(error);
  if (error) ThrowSocketError(error);
  return peer.address();
}

void ControlConnection::TimedOut(const std::string& message) {
  Close();
  if (io_.Cancelled()) throw CancelledError();
  throw TimeoutError(message);
}

void ControlConnection::Trace(const std::string& line) {
  if (trace_) trace_(line);
}

void ControlConnection::SendLine(std::string_view line) {
  CheckCommandLine(line);
  if (!channel_.IsOpen()) ThrowSocketError(asio::error::not_connected);
  Trace("> " + ForTrace(line));
  const std::string bytes = std::string(line) + "\r\n";
  std::optional<Transferred> result = channel_.Write(asio::buffer(bytes), limits_.reply);
  if (!result) TimedOut(kSendTimeout);
  if (result->error) {
    Close();
    ThrowSocketError(result->error);
  }
}

void ControlConnection::Post(std::string_view line) {
  SendLine(line);
  ++posted_;
}

std::optional<Reply> ControlConnection::TakeReply() {
  if (early_) return std::exchange(early_, std::nullopt);
  for (;;) {
    std::optional<Reply> reply;
    try {
      reply = replies_.Take();
    } catch (const ProtocolError&) {
      Close();
      throw;
    }
    if (!reply) return reply;
    for (const std::string& line : reply->lines) Trace("< " + line);
    if (posted_ == 0) return reply;
    --posted_;
  }
}

Reply ControlConnection::ReadReply(milliseconds limit) {
  std::optional<Reply> reply = WaitForReply(limit);
  if (!reply) TimedOut(kReplyTimeout);
  return std::move(*reply);
}

std::optional<Reply> ControlConnection::WaitForReply(milliseconds limit) {
  std::array<char, 4096> buffer;
  for (;;) {
    if (std::optional<Reply> reply = TakeReply()) return reply;
    if (!channel_.IsOpen()) ThrowSocketError(asio::error::not_connected);
    std::optional<Transferred> result = channel_.ReadSome(asio::buffer(buffer), limit);
    if (!result) return std::nullopt;
    replies_.Append(std::string_view(buffer.data(), result->count));
    if (result->error && result->count == 0) {
      Close();
      ThrowSocketError(result->error);
    }
  }
}

Reply ControlConnection::SendCommand(std::string_view line, std::initializer_list<int> accepted) {
  SendLine(line);
  Reply reply = ReadReply(limits_.reply);
  if (!Accepts(reply.code, accepted)) throw ReplyError(reply.Text());
  return reply;
}

void ControlConnection::SkipReplyAfterBreak() {
  try {
    WaitForReply(limits_.after_abort);
  } catch (const Error&) {
  }
}

std::string HandshakeFailure(const std::string& host, std::string_view where,
                             const TlsFailure& failure) {
  switch (failure.kind) {
    case TlsFailure::Kind::kOtherHost:
      return "The certificate of host \"" + host + "\" is for another host: " + failure.detail;
    case TlsFailure::Kind::kUntrusted:
      return "The certificate of host \"" + host + "\" is not trusted: " + failure.detail;
    case TlsFailure::Kind::kNotTls:
      return "Host \"" + host + "\" did not answer in TLS" +
             (where.empty() ? std::string(" after accepting AUTH TLS") : std::string(where)) +
             ": " + failure.detail;
    case TlsFailure::Kind::kHandshake:
      break;
  }
  return "The TLS handshake with host \"" + host + "\"" + std::string(where) +
         " failed: " + failure.detail;
}

}  // namespace velmora

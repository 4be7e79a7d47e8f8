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

bool NamesOs400(const Reply& reply) {
  return !reply.lines.empty() && reply.lines.front().find("OS/400") != std::string::npos;
}

}  // namespace

ControlConnection::ControlConnection(DeadlineIo& io)
    : io_(io), channel_(io), queue_([this](const Reply& reply) {
        for (const std::string& line : reply.lines) Trace("< " + line);
      }) {}

Expectation Expecting(std::initializer_list<int> accepted, Otherwise otherwise) {
  return {.success = std::vector<int>(accepted), .otherwise = otherwise};
}

void ControlConnection::ConnectAndLogin(const std::string& host, std::uint16_t port,
                                        const velmora::Credentials& credentials,
                                        std::optional<milliseconds> connect_limit,
                                        const ConnectionMode& mode,
                                        const CommandLine& type_command) {
  const CommandLine user("USER " + credentials.user);
  const CommandLine password("PASS " + credentials.password);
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
  // A failure to reach the host names it after the system's words.
  const std::string where = "\r\nHost " + host + ", port " + std::to_string(port) + ".";
  Connect(Resolve(host, where), port, connect_limit, where);
  try {
    Login(user, password, type_command);
  } catch (...) {
    Disconnect();
    throw;
  }
}

std::vector<asio::ip::address> ControlConnection::Resolve(const std::string& host,
                                                          const std::string& where) {
  std::error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  if (!error) return {address};
  if (SameTextIgnoringCase(host, "LOCALHOST")) return {asio::ip::address_v4::loopback()};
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
    throw TimeoutError("Timed out looking up the host name " + host + "." + where);
  }
  if (!*result && found.empty()) result = asio::error::host_not_found;
  if (*result) throw SocketError(SocketErrorNumber(*result), SocketErrorText(*result) + where);
  std::vector<asio::ip::address> resolved;
  for (const auto& entry : found) resolved.push_back(entry.endpoint().address());
  return InConnectOrder(resolved);
}

// Each address in turn until one takes the connection, all of them within
// the one limit.
void ControlConnection::Connect(const std::vector<asio::ip::address>& addresses, std::uint16_t port,
                                std::optional<milliseconds> limit, const std::string& where) {
  const auto deadline = std::chrono::steady_clock::now() + limit.value_or(limits_.system_connect);
  std::error_code failure = asio::error::timed_out;
  for (const asio::ip::address& address : addresses) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= milliseconds{0}) break;
    const std::optional<std::error_code> result =
        channel_.Connect(tcp::endpoint(address, port), left);
    if (result && !*result) {
      std::error_code ignored;
      channel_.Socket().set_option(tcp::no_delay(true), ignored);
      return;
    }
    Close();
    if (!result) {
      if (io_.Cancelled()) throw CancelledError();
      failure = asio::error::timed_out;
      break;
    }
    failure = *result;
  }
  if (limit && failure == asio::error::timed_out) throw TimeoutError("Connect timed out." + where);
  throw SocketError(SocketErrorNumber(failure), SocketErrorText(failure) + where);
}

void ControlConnection::Login(const CommandLine& user, const CommandLine& password,
                              const CommandLine& type_command) {
  Await(queue_.Push(Expecting({220})));
  if (mode_.tls) StartTls();
  const Reply user_reply = SendCommand(user, {230, 331});
  if (user_reply.code == 331) SendCommand(password, {230});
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
  queue_.DropHeldBytes();
  channel_.StartTls(credentials_->NewSession(channel_.Socket(), nullptr));
  std::optional<std::error_code> result = channel_.Handshake(limits_.reply);
  if (!result) TimedOut("Timed out in the TLS handshake with host \"" + host_ + "\".");
  if (*result) throw TlsError(HandshakeFailure(host_, "", channel_.Tls()->Failure(*result)));
  Trace("* TLS " + channel_.Tls()->Description());
  if (const std::optional<std::string> outdated = channel_.Tls()->OutdatedProtocol()) {
    throw TlsError(OutdatedProtocolFailure(host_, "", *outdated));
  }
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
  queue_.Clear();
}

asio::ip::tcp::endpoint ControlConnection::LocalEndpoint() {
  std::error_code error;
  const tcp::endpoint local = channel_.Socket().local_endpoint(error);
  if (error) ThrowSocketError(error);
  return local;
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

Ticket ControlConnection::Send(const CommandLine& line, Expectation expectation) {
  if (!channel_.IsOpen()) ThrowSocketError(asio::error::not_connected);
  expectation.command = line.ForTrace();
  Trace("> " + expectation.command);
  const std::string bytes = line.Text() + "\r\n";
  std::optional<Transferred> result = channel_.Write(asio::buffer(bytes), limits_.reply);
  if (!result) TimedOut(kSendTimeout);
  if (result->error) {
    Close();
    ThrowSocketError(result->error);
  }
  return queue_.Push(std::move(expectation));
}

void ControlConnection::Feed(std::string_view bytes) {
  try {
    queue_.Feed(bytes);
  } catch (const ProtocolError&) {
    Close();
    throw;
  }
}

bool ControlConnection::ReadOnce(milliseconds limit) {
  if (!channel_.IsOpen()) ThrowSocketError(asio::error::not_connected);
  std::array<char, 4096> buffer;
  const std::optional<Transferred> result = channel_.ReadSome(asio::buffer(buffer), limit);
  if (!result) return false;
  Feed(std::string_view(buffer.data(), result->count));
  if (result->error && result->count == 0) {
    Close();
    ThrowSocketError(result->error);
  }
  return true;
}

bool ControlConnection::WaitBeside(const std::function<bool()>& other_done, milliseconds limit,
                                   const std::function<void()>& abort_other,
                                   const std::function<bool()>& other_finished) {
  if (!channel_.IsOpen()) ThrowSocketError(asio::error::not_connected);
  std::array<char, 4096> buffer;
  std::optional<Transferred> read;
  channel_.StartRead(asio::buffer(buffer), [&](std::error_code error, std::size_t count) {
    read = Transferred{error, count};
  });
  const bool settled = io_.Wait([&] { return read.has_value() || other_done(); }, limit,
                                [&] {
                                  channel_.Cancel();
                                  abort_other();
                                },
                                [&] { return read.has_value() && other_finished(); });
  Feed(std::string_view(buffer.data(), read->count));
  if (read->error && read->error != asio::error::operation_aborted && read->count == 0) {
    Close();
    ThrowSocketError(read->error);
  }
  return settled;
}

void ControlConnection::RaiseRefusal(std::optional<Ticket> before) {
  if (const std::optional<std::string>& unexpected = queue_.OutOfStep()) {
    const std::string message = MessageForDisplay(*unexpected);
    Close();
    throw ProtocolError(message);
  }
  const std::optional<Ticket> refused = queue_.FirstRefusal();
  if (!refused || (before && *refused >= *before)) return;
  const Reply reply = queue_.Take(*refused);
  BringInStep();
  throw ReplyError(reply.Text());
}

Reply ControlConnection::Await(Ticket ticket) {
  for (;;) {
    RaiseRefusal();
    if (queue_.Answered(ticket)) return queue_.Take(ticket);
    if (!ReadOnce(limits_.reply)) TimedOut(kReplyTimeout);
  }
}

void ControlConnection::AwaitUnderWay(Ticket ticket) {
  for (;;) {
    RaiseRefusal(ticket);
    if (queue_.UnderWay(ticket)) return;
    if (queue_.Answered(ticket)) {
      RaiseRefusal();
      return;
    }
    if (!ReadOnce(limits_.reply)) TimedOut(kReplyTimeout);
  }
}

Reply ControlConnection::SendCommand(const CommandLine& line, std::initializer_list<int> accepted) {
  return Await(Send(line, Expecting(accepted)));
}

std::optional<Reply> ControlConnection::BringInStep(std::optional<Ticket> of_interest) {
  const auto deadline = std::chrono::steady_clock::now() + limits_.after_abort;
  bool in_step = true;
  try {
    while (in_step && channel_.IsOpen() && queue_.Owed()) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      in_step = left > milliseconds{0} && ReadOnce(left);
    }
  } catch (const Error&) {
    in_step = false;
  }
  std::optional<Reply> answer;
  if (of_interest && queue_.Answered(*of_interest)) answer = queue_.Take(*of_interest);
  queue_.ForgetAnswers();
  if (!in_step || queue_.HostClosing()) Close();
  return answer;
}

std::vector<asio::ip::address> InConnectOrder(const std::vector<asio::ip::address>& resolved) {
  std::vector<asio::ip::address> addresses;
  for (const bool v4 : {true, false}) {
    for (const asio::ip::address& address : resolved) {
      if (address.is_v4() == v4 &&
          std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
        addresses.push_back(address);
      }
    }
  }
  return addresses;
}

std::string OutdatedProtocolFailure(const std::string& host, std::string_view where,
                                    const std::string& protocol) {
  return "Host \"" + host + "\" negotiated " + protocol + std::string(where) +
         ": TLS 1.2 or later is required.";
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

// The FTP client: one blocking-with-deadline primitive over Asio (start an
// operation, run the context for at most the limit, close and drain when it
// has not finished) and the RFC 959 steps built on it.
#include "host/ftp_client.h"

#include <algorithm>
#include <array>
#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "host/host_error.h"
#include "host/socket_errors.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting client lets the window repaint.
constexpr milliseconds kIdleSlice{25};

constexpr char kReplyTimeout[] = "Timed out waiting for the host's reply.";
constexpr char kSendTimeout[] = "Timed out sending a command to the host.";
constexpr char kDataOpenTimeout[] = "Timed out waiting for the host to open the data connection.";
constexpr char kDataReadTimeout[] = "Timed out waiting for data from the host.";
constexpr char kDataWriteTimeout[] = "Timed out sending data to the host.";

bool Accepts(int code, std::initializer_list<int> accepted) {
  return accepted.size() == 0 ||
         std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

std::string PortCommand(const tcp::endpoint& endpoint) {
  auto bytes = endpoint.address().to_v4().to_bytes();
  std::string command = "PORT ";
  for (unsigned char byte : bytes) command += std::to_string(byte) + ",";
  command += std::to_string(endpoint.port() >> 8) + "," + std::to_string(endpoint.port() & 0xFF);
  return command;
}

bool IsBrokenTransfer(int code) {
  return code == 426 || code == 450;
}

std::string ForTrace(std::string_view line) {
  if (line.size() >= 5 && SameTextIgnoringCase(line.substr(0, 5), "PASS ")) return "PASS ****";
  return std::string(line);
}

}  // namespace

FtpClient::FtpClient() : control_(io_) {}

FtpClient::~FtpClient() {
  Disconnect();
}

template <typename Done>
bool FtpClient::RunUntil(Done done, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!done()) {
    if (cancelled_) return false;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    Clock::duration slice = deadline - now;
    if (idle_) slice = std::min<Clock::duration>(slice, kIdleSlice);
    // One handler at a time: with two operations under way (accept and a
    // control read) only the one that completes must end the wait.
    io_.restart();
    io_.run_one_for(slice);
    if (idle_ && !done() && Clock::now() - last_idle_ >= kIdleSlice) {
      last_idle_ = Clock::now();
      idle_();
    }
  }
  return true;
}

void FtpClient::CloseControl() {
  std::error_code ignored;
  control_.close(ignored);
  io_.restart();
  io_.run();
  received_.clear();
}

void FtpClient::TimedOut(const std::string& message) {
  CloseControl();
  if (cancelled_) throw CancelledError();
  throw TimeoutError(message);
}

void FtpClient::ConnectAndLogin(const std::string& host, std::uint16_t port,
                                const Credentials& credentials,
                                std::optional<milliseconds> connect_limit) {
  cancelled_ = false;
  CheckCommandLine("USER " + credentials.user);
  CheckCommandLine("PASS " + credentials.password);
  ConnectSocket(tcp::endpoint(Resolve(host), port), connect_limit);
  try {
    Login(credentials);
  } catch (...) {
    Disconnect();
    throw;
  }
}

asio::ip::address_v4 FtpClient::Resolve(const std::string& host) {
  std::error_code error;
  asio::ip::address_v4 address = asio::ip::make_address_v4(host, error);
  if (!error) return address;
  if (SameTextIgnoringCase(host, "LOCALHOST")) return asio::ip::address_v4::loopback();
  // The lookup runs within the system resolver's own limits; waiting for it
  // here lets the window repaint meanwhile.
  tcp::resolver resolver(io_);
  std::optional<std::error_code> result;
  tcp::resolver::results_type found;
  resolver.async_resolve(tcp::v4(), host, "",
                         [&](std::error_code lookup_error, tcp::resolver::results_type results) {
                           result = lookup_error;
                           found = std::move(results);
                         });
  if (!RunUntil([&] { return result.has_value(); }, limits_.system_connect)) {
    resolver.cancel();
    io_.restart();
    io_.run();
    if (cancelled_) throw CancelledError();
    throw TimeoutError("Timed out looking up the host name " + host + ".");
  }
  if (*result) ThrowSocketError(*result);
  if (found.empty()) ThrowSocketError(asio::error::host_not_found);
  return found.begin()->endpoint().address().to_v4();
}

void FtpClient::ConnectSocket(const tcp::endpoint& endpoint, std::optional<milliseconds> limit) {
  Disconnect();
  std::optional<std::error_code> result;
  control_.async_connect(endpoint, [&](std::error_code error) { result = error; });
  if (!RunUntil([&] { return result.has_value(); }, limit.value_or(limits_.system_connect))) {
    CloseControl();
    if (cancelled_) throw CancelledError();
    if (limit) throw TimeoutError("Connect timed out.");
    throw SocketError(10060, "Connection timed out.");
  }
  if (*result) {
    CloseControl();
    ThrowSocketError(*result);
  }
  std::error_code ignored;
  control_.set_option(tcp::no_delay(true), ignored);
}

void FtpClient::Login(const Credentials& credentials) {
  Expect(ReadReply(limits_.reply), {220});
  Reply user = SendCommand("USER " + credentials.user, {230, 331});
  if (user.code == 331) SendCommand("PASS " + credentials.password, {230});
  SendCommand(transfer_type_ == TransferType::kAscii ? "TYPE A" : "TYPE I", {200});
  SendCommand("SYST", {200, 215, 500});
}

bool FtpClient::Connected() const {
  return control_.is_open();
}

void FtpClient::Disconnect() {
  if (!control_.is_open()) return;
  std::error_code ignored;
  control_.shutdown(tcp::socket::shutdown_send, ignored);
  CloseControl();
}

void CheckCommandLine(std::string_view line) {
  std::size_t bad = line.find_first_of(std::string_view("\r\n\0", 3));
  if (bad != std::string_view::npos) {
    throw ProtocolError("The command for the host holds a line break or a NUL character: " +
                        ForTrace(line.substr(0, bad)));
  }
}

void FtpClient::SendLine(std::string_view line) {
  CheckCommandLine(line);
  if (!control_.is_open()) throw SocketError(10057, "Socket is not connected.");
  if (trace_) trace_("> " + ForTrace(line));
  std::string bytes = std::string(line) + "\r\n";
  std::optional<std::error_code> result;
  asio::async_write(control_, asio::buffer(bytes),
                    [&](std::error_code error, std::size_t) { result = error; });
  if (!RunUntil([&] { return result.has_value(); }, limits_.reply)) TimedOut(kSendTimeout);
  if (*result) {
    CloseControl();
    ThrowSocketError(*result);
  }
}

std::optional<Reply> FtpClient::TakeReply() {
  ReplyScan scan;
  try {
    scan = ScanReply(received_);
  } catch (const ProtocolError&) {
    CloseControl();
    throw;
  }
  if (!scan.reply) return std::nullopt;
  received_.erase(0, scan.consumed);
  if (trace_) {
    for (const std::string& line : scan.reply->lines) trace_("< " + line);
  }
  return scan.reply;
}

Reply FtpClient::ReadReply(milliseconds limit) {
  std::optional<Reply> reply = WaitForReply(limit);
  if (!reply) TimedOut(kReplyTimeout);
  return std::move(*reply);
}

std::optional<Reply> FtpClient::WaitForReply(milliseconds limit) {
  std::array<char, 4096> buffer;
  for (;;) {
    if (std::optional<Reply> reply = TakeReply()) return reply;
    if (!control_.is_open()) throw SocketError(10057, "Socket is not connected.");
    std::optional<std::error_code> result;
    std::size_t count = 0;
    control_.async_read_some(asio::buffer(buffer), [&](std::error_code error, std::size_t n) {
      result = error;
      count = n;
    });
    const bool settled = RunUntil([&] { return result.has_value(); }, limit);
    if (!settled) {
      std::error_code ignored;
      control_.cancel(ignored);
      io_.restart();
      io_.run();
    }
    received_.append(buffer.data(), count);
    if (!settled) return TakeReply();
    if (*result && count == 0) {
      CloseControl();
      ThrowSocketError(*result);
    }
  }
}

Reply FtpClient::Expect(const Reply& reply, std::initializer_list<int> accepted) {
  if (!Accepts(reply.code, accepted)) throw ReplyError(reply.Text());
  return reply;
}

Reply FtpClient::SendCommand(std::string_view line, std::initializer_list<int> accepted) {
  SendLine(line);
  return Expect(ReadReply(limits_.reply), accepted);
}

void FtpClient::SetTransferType(TransferType type) {
  if (type == transfer_type_) return;
  if (control_.is_open()) SendCommand(type == TransferType::kAscii ? "TYPE A" : "TYPE I", {200});
  transfer_type_ = type;
}

tcp::acceptor FtpClient::OpenDataListener() {
  std::error_code error;
  tcp::endpoint local = control_.local_endpoint(error);
  if (error) ThrowSocketError(error);
  tcp::acceptor listener(io_);
  listener.open(tcp::v4(), error);
  if (!error) listener.bind(tcp::endpoint(local.address(), 0), error);
  if (!error) listener.listen(1, error);
  if (error)
    throw SocketError(10048, "Could not bind socket. Address and port are already in use.");
  return listener;
}

tcp::socket FtpClient::OpenDataConnection(std::string_view command,
                                          std::initializer_list<int> accepted) {
  tcp::acceptor listener = OpenDataListener();
  SendCommand(PortCommand(listener.local_endpoint()), {200});
  SendCommand(command, accepted);
  return AcceptData(listener);
}

// Waits for the host to connect to the listener, and at the same time for a
// reply on the control connection: a host that cannot open the data
// connection says so there (425) instead of connecting.
tcp::socket FtpClient::AcceptData(tcp::acceptor& listener) {
  tcp::socket data(io_);
  const Clock::time_point deadline = Clock::now() + limits_.data_open;
  std::array<char, 4096> buffer;
  for (;;) {
    std::optional<std::error_code> accepted;
    std::optional<std::error_code> read;
    std::size_t count = 0;
    listener.async_accept(data, [&](std::error_code error) { accepted = error; });
    control_.async_read_some(asio::buffer(buffer), [&](std::error_code error, std::size_t n) {
      read = error;
      count = n;
    });
    milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    bool settled = RunUntil([&] { return accepted || read; }, std::max(left, milliseconds{0}));
    std::error_code ignored;
    listener.cancel(ignored);
    control_.cancel(ignored);
    io_.restart();
    io_.run();
    received_.append(buffer.data(), count);
    if (!settled) TimedOut(kDataOpenTimeout);
    if (accepted && !*accepted) return data;
    if (accepted && *accepted != asio::error::operation_aborted) ThrowSocketError(*accepted);
    if (*read && count == 0) {
      CloseControl();
      ThrowSocketError(*read);
    }
    if (std::optional<Reply> reply = TakeReply()) throw ReplyError(reply->Text());
  }
}

void FtpClient::ReadCompletion() {
  Reply reply = ReadReply(limits_.reply);
  if (IsBrokenTransfer(reply.code)) {
    SkipReplyAfterBreak();
    throw ReplyError(reply.Text());
  }
  Expect(reply, {225, 226, 250});
}

// Some hosts that report a broken transfer with 426 or 450 send one more
// reply, others none. Reading it keeps the control connection in step for the
// next command; a host that has nothing more to say is given a short wait.
void FtpClient::SkipReplyAfterBreak() {
  try {
    WaitForReply(limits_.after_abort);
  } catch (const Error&) {
  }
}

void FtpClient::FailTransfer(tcp::socket& data, const std::error_code& error) {
  std::error_code ignored;
  data.close(ignored);
  // The host reports the broken transfer on the control connection; reading
  // its replies keeps the connection usable for the next command.
  try {
    std::optional<Reply> reply = WaitForReply(limits_.after_abort);
    if (reply && IsBrokenTransfer(reply->code)) SkipReplyAfterBreak();
  } catch (const Error&) {
  }
  ThrowSocketError(error);
}

MemoryStream FtpClient::Retrieve(std::string_view command) {
  CheckCommandLine(command);
  tcp::socket data = OpenDataConnection(command, {125, 150, 154});
  MemoryStream stream;
  for (;;) {
    std::span<char> space = stream.FreeSpace();
    std::optional<std::error_code> result;
    std::size_t count = 0;
    data.async_read_some(asio::buffer(space.data(), space.size()),
                         [&](std::error_code error, std::size_t n) {
                           result = error;
                           count = n;
                         });
    if (!RunUntil([&] { return result.has_value(); }, limits_.data_silence)) {
      std::error_code ignored;
      data.close(ignored);
      TimedOut(kDataReadTimeout);
    }
    stream.Commit(count);
    if (*result == asio::error::eof) break;
    if (*result) FailTransfer(data, *result);
  }
  std::error_code ignored;
  data.close(ignored);
  ReadCompletion();
  return stream;
}

void FtpClient::WriteData(tcp::socket& data, std::string_view bytes) {
  std::optional<std::error_code> result;
  asio::async_write(data, asio::buffer(bytes.data(), bytes.size()),
                    [&](std::error_code error, std::size_t) { result = error; });
  if (!RunUntil([&] { return result.has_value(); }, limits_.data_silence)) {
    std::error_code ignored;
    data.close(ignored);
    TimedOut(kDataWriteTimeout);
  }
  if (*result) FailTransfer(data, *result);
}

void FtpClient::Store(std::string_view command, const Lines& lines) {
  CheckCommandLine(command);
  tcp::socket data = OpenDataConnection(command, {125, 150});
  lines.WriteText(kStorePiece, [&](std::string_view piece) { WriteData(data, piece); });
  std::error_code ignored;
  data.shutdown(tcp::socket::shutdown_send, ignored);
  data.close(ignored);
  ReadCompletion();
}

}  // namespace velmora

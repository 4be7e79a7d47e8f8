// The FTP client: one blocking-with-deadline primitive over Asio (start an
// operation, run the context for at most the limit, then cancel what is still
// under way and drain its handlers) and the RFC 959 and RFC 4217 steps built
// on it. TLS is OpenSSL through Asio's SSL support where the build has it
// (VELMORA_TLS); elsewhere a session that asks for TLS is refused.
#include "host/ftp_client.h"

#include <algorithm>
#include <array>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#ifdef VELMORA_TLS
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <asio/ssl.hpp>
#endif
#include <memory>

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
constexpr char kDataConnectTimeout[] = "Timed out connecting to the host's data port.";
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

// The reply's text on one line, for a message that goes on after it.
std::string OneLine(const Reply& reply) {
  std::string text = reply.Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool NamesOs400(const Reply& reply) {
  return !reply.lines.empty() && reply.lines.front().find("OS/400") != std::string::npos;
}

// One connection to the host: a TCP socket, with TLS on top of it once the
// session is protected.
class Channel {
 public:
  explicit Channel(asio::io_context& io) : socket_(io) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  tcp::socket& Socket() { return socket_; }
  bool IsOpen() const { return socket_.is_open(); }

  template <typename Handler>
  void ReadSome(asio::mutable_buffer buffer, Handler&& handler) {
#ifdef VELMORA_TLS
    if (tls_) return tls_->async_read_some(buffer, std::forward<Handler>(handler));
#endif
    socket_.async_read_some(buffer, std::forward<Handler>(handler));
  }
  template <typename Handler>
  void Write(asio::const_buffer buffer, Handler&& handler) {
#ifdef VELMORA_TLS
    if (tls_) return asio::async_write(*tls_, buffer, std::forward<Handler>(handler));
#endif
    asio::async_write(socket_, buffer, std::forward<Handler>(handler));
  }
  void Cancel() {
    std::error_code ignored;
    socket_.cancel(ignored);
  }
  // Closes the socket; the TLS state goes at Reset, once the handlers of the
  // aborted operations have run.
  void Close() {
    std::error_code ignored;
    socket_.close(ignored);
  }
  void Reset() {
#ifdef VELMORA_TLS
    tls_.reset();
#endif
  }

#ifdef VELMORA_TLS
  asio::ssl::stream<tcp::socket&>& StartTls(asio::ssl::context& context) {
    return tls_.emplace(socket_, context);
  }
  asio::ssl::stream<tcp::socket&>* Tls() {
    return tls_ ? &*tls_ : nullptr;
  }
#endif

 private:
  tcp::socket socket_;
#ifdef VELMORA_TLS
  std::optional<asio::ssl::stream<tcp::socket&>> tls_;
#endif
};

// The end of a download: the host closed the data connection, with TLS's
// close_notify or without it (the completion reply on the protected control
// connection says whether the transfer was whole).
bool EndOfData(const std::error_code& error) {
#ifdef VELMORA_TLS
  if (error == asio::ssl::error::stream_truncated) return true;
#endif
  return error == asio::error::eof;
}

}  // namespace

class FtpClient::Impl {
 public:
  Impl() : control_(io_) {}
  ~Impl() { Disconnect(); }

  void ConnectAndLogin(const std::string& host, std::uint16_t port, const Credentials& credentials,
                       std::optional<milliseconds> connect_limit, const ConnectionMode& mode);
  bool Connected() const { return control_.IsOpen(); }
  void Disconnect();
  Reply SendCommand(std::string_view line, std::initializer_list<int> accepted);
  void SetTransferType(TransferType type);
  void Retrieve(std::string_view command, const DataSink& sink);
  void Store(std::string_view command, const DataSource& source);

  std::function<void()> idle_;
  std::function<void(std::string_view)> trace_;
  WaitLimits limits_;
  bool cancelled_ = false;

 private:
  asio::ip::address_v4 Resolve(const std::string& host);
  void ConnectSocket(const tcp::endpoint& endpoint, std::optional<milliseconds> limit);
  void Login(const Credentials& credentials);
  void SendLine(std::string_view line);
  std::optional<Reply> TakeReply();
  // A reply within limit of silence, else TimeoutError with the connection
  // closed; WaitForReply gives nothing instead and leaves it open.
  Reply ReadReply(milliseconds limit);
  std::optional<Reply> WaitForReply(milliseconds limit);
  Reply Expect(const Reply& reply, std::initializer_list<int> accepted);
  void Trace(const std::string& line);

  void OpenDataConnection(std::string_view command, std::initializer_list<int> accepted,
                          Channel& data);
  tcp::acceptor OpenDataListener();
  void AcceptData(tcp::acceptor& listener, Channel& data);
  void ConnectPassive(Channel& data);
  void WriteData(Channel& data, std::string_view bytes);
  void EndUpload(Channel& data);
  void ReadCompletion();
  void SkipReplyAfterBreak();
  void AbandonTransfer(Channel& data);
  [[noreturn]] void FailTransfer(Channel& data, const std::error_code& error);
  void CloseControl();

  void StartTls();
  void SecureData(Channel& data);
#ifdef VELMORA_TLS
  void Handshake(Channel& channel, const std::string& where);
#endif

  template <typename Done>
  bool RunUntil(Done done, milliseconds limit);
  template <typename Done, typename Abort>
  bool Wait(Done done, milliseconds limit, Abort abort);
  [[noreturn]] void TimedOut(const std::string& message);

  asio::io_context io_;
  Channel control_;
  ReplyReader replies_;
  TransferType transfer_type_ = TransferType::kBinary;
  ConnectionMode mode_;
  std::string host_;  // as typed, for the certificate check and the messages
  Clock::time_point last_idle_;
#ifdef VELMORA_TLS
  std::optional<asio::ssl::context> tls_context_;
#endif
};

template <typename Done>
bool FtpClient::Impl::RunUntil(Done done, milliseconds limit) {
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

// The one network wait: runs the operations under way until done() or the
// limit, then cancels whatever has not finished and runs the handlers out,
// so that none of them refers to the caller's locals once it returns.
template <typename Done, typename Abort>
bool FtpClient::Impl::Wait(Done done, milliseconds limit, Abort abort) {
  const bool settled = RunUntil(done, limit);
  abort();
  io_.restart();
  io_.run();
  return settled;
}

void FtpClient::Impl::CloseControl() {
  control_.Close();
  io_.restart();
  io_.run();
  control_.Reset();
  replies_.Clear();
}

void FtpClient::Impl::TimedOut(const std::string& message) {
  CloseControl();
  if (cancelled_) throw CancelledError();
  throw TimeoutError(message);
}

void FtpClient::Impl::Trace(const std::string& line) {
  if (trace_) trace_(line);
}

void FtpClient::Impl::ConnectAndLogin(const std::string& host, std::uint16_t port,
                                      const Credentials& credentials,
                                      std::optional<milliseconds> connect_limit,
                                      const ConnectionMode& mode) {
  cancelled_ = false;
  CheckCommandLine("USER " + credentials.user);
  CheckCommandLine("PASS " + credentials.password);
#ifndef VELMORA_TLS
  if (mode.tls) {
    throw TlsError(
        "Secure connections (TLS) are not available in this build of Velmora: clear "
        "the TLS setting to connect to host \"" +
        host + "\" without them.");
  }
#endif
  mode_ = mode;
  host_ = host;
  ConnectSocket(tcp::endpoint(Resolve(host), port), connect_limit);
  try {
    Login(credentials);
  } catch (...) {
    Disconnect();
    throw;
  }
}

asio::ip::address_v4 FtpClient::Impl::Resolve(const std::string& host) {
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
  if (!Wait([&] { return result.has_value(); }, limits_.system_connect,
            [&] { resolver.cancel(); })) {
    if (cancelled_) throw CancelledError();
    throw TimeoutError("Timed out looking up the host name " + host + ".");
  }
  if (*result) ThrowSocketError(*result);
  if (found.empty()) ThrowSocketError(asio::error::host_not_found);
  return found.begin()->endpoint().address().to_v4();
}

void FtpClient::Impl::ConnectSocket(const tcp::endpoint& endpoint,
                                    std::optional<milliseconds> limit) {
  Disconnect();
  std::optional<std::error_code> result;
  control_.Socket().async_connect(endpoint, [&](std::error_code error) { result = error; });
  if (!Wait([&] { return result.has_value(); }, limit.value_or(limits_.system_connect),
            [&] { control_.Cancel(); })) {
    CloseControl();
    if (cancelled_) throw CancelledError();
    if (limit) throw TimeoutError("Connect timed out.");
    ThrowSocketError(asio::error::timed_out);
  }
  if (*result) {
    CloseControl();
    ThrowSocketError(*result);
  }
  std::error_code ignored;
  control_.Socket().set_option(tcp::no_delay(true), ignored);
}

void FtpClient::Impl::Login(const Credentials& credentials) {
  Expect(ReadReply(limits_.reply), {220});
  if (mode_.tls) StartTls();
  Reply user = SendCommand("USER " + credentials.user, {230, 331});
  if (user.code == 331) SendCommand("PASS " + credentials.password, {230});
  SendCommand(transfer_type_ == TransferType::kAscii ? "TYPE A" : "TYPE I", {200});
  Reply system = SendCommand("SYST", {200, 215, 500});
  // The IBM i server's naming format is a host setting; LIB/FILE.MEMBER
  // paths need format 0.
  if (system.code == 215 && NamesOs400(system)) SendCommand("SITE NAMEFMT 0", {});
}

void FtpClient::Impl::Disconnect() {
  if (!control_.IsOpen()) return;
  std::error_code ignored;
  control_.Socket().shutdown(tcp::socket::shutdown_send, ignored);
  CloseControl();
}

void FtpClient::Impl::SendLine(std::string_view line) {
  CheckCommandLine(line);
  if (!control_.IsOpen()) ThrowSocketError(asio::error::not_connected);
  Trace("> " + ForTrace(line));
  std::string bytes = std::string(line) + "\r\n";
  std::optional<std::error_code> result;
  control_.Write(asio::buffer(bytes), [&](std::error_code error, std::size_t) { result = error; });
  if (!Wait([&] { return result.has_value(); }, limits_.reply, [&] { control_.Cancel(); })) {
    TimedOut(kSendTimeout);
  }
  if (*result) {
    CloseControl();
    ThrowSocketError(*result);
  }
}

std::optional<Reply> FtpClient::Impl::TakeReply() {
  std::optional<Reply> reply;
  try {
    reply = replies_.Take();
  } catch (const ProtocolError&) {
    CloseControl();
    throw;
  }
  if (reply) {
    for (const std::string& line : reply->lines) Trace("< " + line);
  }
  return reply;
}

Reply FtpClient::Impl::ReadReply(milliseconds limit) {
  std::optional<Reply> reply = WaitForReply(limit);
  if (!reply) TimedOut(kReplyTimeout);
  return std::move(*reply);
}

std::optional<Reply> FtpClient::Impl::WaitForReply(milliseconds limit) {
  std::array<char, 4096> buffer;
  for (;;) {
    if (std::optional<Reply> reply = TakeReply()) return reply;
    if (!control_.IsOpen()) ThrowSocketError(asio::error::not_connected);
    std::optional<std::error_code> result;
    std::size_t count = 0;
    control_.ReadSome(asio::buffer(buffer), [&](std::error_code error, std::size_t n) {
      result = error;
      count = n;
    });
    const bool settled =
        Wait([&] { return result.has_value(); }, limit, [&] { control_.Cancel(); });
    replies_.Append(std::string_view(buffer.data(), count));
    if (!settled) return TakeReply();
    if (*result && count == 0) {
      CloseControl();
      ThrowSocketError(*result);
    }
  }
}

Reply FtpClient::Impl::Expect(const Reply& reply, std::initializer_list<int> accepted) {
  if (!Accepts(reply.code, accepted)) throw ReplyError(reply.Text());
  return reply;
}

Reply FtpClient::Impl::SendCommand(std::string_view line, std::initializer_list<int> accepted) {
  SendLine(line);
  return Expect(ReadReply(limits_.reply), accepted);
}

void FtpClient::Impl::SetTransferType(TransferType type) {
  if (type == transfer_type_) return;
  if (control_.IsOpen()) SendCommand(type == TransferType::kAscii ? "TYPE A" : "TYPE I", {200});
  transfer_type_ = type;
}

#ifdef VELMORA_TLS

namespace {

// The host's name (or address) that its certificate must carry, and the name
// the client asks for in the handshake.
void CheckHostName(SSL* ssl, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  std::error_code not_address;
  asio::ip::make_address(host, not_address);
  if (!not_address) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    return;
  }
  X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  SSL_set_tlsext_host_name(ssl, host.c_str());
}

}  // namespace

void FtpClient::Impl::StartTls() {
  // A new context for each session, so that a CA file given for an earlier
  // one is not trusted any more.
  asio::ssl::context& context = tls_context_.emplace(asio::ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  std::error_code error;
  context.set_default_verify_paths(error);
  if (!mode_.ca_file.empty()) {
    context.load_verify_file(mode_.ca_file, error);
    if (error) {
      throw TlsError("The certificate file \"" + mode_.ca_file +
                     "\" cannot be read: " + MessageForDisplay(error.message()));
    }
  }
  context.set_verify_mode(asio::ssl::verify_peer);
  Reply auth = SendCommand("AUTH TLS", {});
  if (auth.code != 234) {
    throw TlsError("Host \"" + host_ +
                   "\" refused TLS (AUTH TLS): " + MessageForDisplay(OneLine(auth)));
  }
  // Bytes that came after the 234 were sent in clear and are not the
  // protected session's: they are dropped.
  replies_.Clear();
  CheckHostName(control_.StartTls(context).native_handle(), host_);
  Handshake(control_, "");
  SSL* ssl = control_.Tls()->native_handle();
  Trace(std::string("* TLS ") + SSL_get_version(ssl) + ", cipher " + SSL_get_cipher_name(ssl));
  SendCommand("PBSZ 0", {200});
  SendCommand("PROT P", {200});
}

// The data connection resumes the control connection's TLS session, as
// servers such as vsftpd require, so that no other party can take it over.
void FtpClient::Impl::SecureData(Channel& data) {
  SSL* ssl = data.StartTls(*tls_context_).native_handle();
  CheckHostName(ssl, host_);
  SSL_set_session(ssl, SSL_get_session(control_.Tls()->native_handle()));
  try {
    Handshake(data, " on the data connection");
  } catch (const TlsError&) {
    data.Close();
    SkipReplyAfterBreak();
    throw;
  }
}

void FtpClient::Impl::Handshake(Channel& channel, const std::string& where) {
  asio::ssl::stream<tcp::socket&>& tls = *channel.Tls();
  std::optional<std::error_code> result;
  tls.async_handshake(asio::ssl::stream_base::client,
                      [&](std::error_code error) { result = error; });
  if (!Wait([&] { return result.has_value(); }, limits_.reply, [&] { channel.Cancel(); })) {
    channel.Close();
    TimedOut("Timed out in the TLS handshake with host \"" + host_ + "\"" + where + ".");
  }
  if (!*result) return;
  const long verified = SSL_get_verify_result(tls.native_handle());
  if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    throw TlsError("The certificate of host \"" + host_ +
                   "\" is for another host: " + X509_verify_cert_error_string(verified) + ".");
  }
  if (verified != X509_V_OK) {
    throw TlsError("The certificate of host \"" + host_ +
                   "\" is not trusted: " + X509_verify_cert_error_string(verified) + ".");
  }
  throw TlsError("The TLS handshake with host \"" + host_ + "\"" + where +
                 " failed: " + MessageForDisplay(result->message()));
}

#else

void FtpClient::Impl::StartTls() {}
void FtpClient::Impl::SecureData(Channel&) {}

#endif

tcp::acceptor FtpClient::Impl::OpenDataListener() {
  std::error_code error;
  tcp::endpoint local = control_.Socket().local_endpoint(error);
  if (error) ThrowSocketError(error);
  tcp::acceptor listener(io_);
  listener.open(tcp::v4(), error);
  if (!error) listener.bind(tcp::endpoint(local.address(), 0), error);
  if (!error) listener.listen(1, error);
  if (error) {
    throw SocketError(SocketErrorNumber(asio::error::address_in_use),
                      "Could not bind socket. Address and port are already in use.");
  }
  return listener;
}

void FtpClient::Impl::OpenDataConnection(std::string_view command,
                                         std::initializer_list<int> accepted, Channel& data) {
  if (mode_.passive) {
    ConnectPassive(data);
    SendCommand(command, accepted);
  } else {
    tcp::acceptor listener = OpenDataListener();
    SendCommand(PortCommand(listener.local_endpoint()), {200});
    SendCommand(command, accepted);
    AcceptData(listener, data);
  }
  if (mode_.tls) SecureData(data);
}

// The data connection goes to the port named by the 227 reply, at the
// address of the control connection's peer: the address inside the reply may
// be another host's (a bounce) or a private one behind NAT.
void FtpClient::Impl::ConnectPassive(Channel& data) {
  Reply reply = SendCommand("PASV", {227});
  std::optional<std::uint16_t> port = PassivePort(reply);
  if (!port) throw ProtocolError("The host's reply to PASV names no port: " + OneLine(reply));
  std::error_code error;
  const tcp::endpoint host = control_.Socket().remote_endpoint(error);
  if (error) ThrowSocketError(error);
  std::optional<std::error_code> result;
  data.Socket().async_connect(tcp::endpoint(host.address(), *port),
                              [&](std::error_code connect_error) { result = connect_error; });
  if (!Wait([&] { return result.has_value(); }, limits_.data_open, [&] { data.Cancel(); })) {
    data.Close();
    TimedOut(kDataConnectTimeout);
  }
  if (*result) ThrowSocketError(*result);
}

// Waits for the host to connect to the listener, and at the same time for a
// reply on the control connection: a host that cannot open the data
// connection says so there (425) instead of connecting. A connection from
// any address but the control connection's peer is not the host's: it is
// closed, and the wait goes on within the same limit.
void FtpClient::Impl::AcceptData(tcp::acceptor& listener, Channel& data) {
  std::error_code error;
  const asio::ip::address host = control_.Socket().remote_endpoint(error).address();
  if (error) ThrowSocketError(error);
  const Clock::time_point deadline = Clock::now() + limits_.data_open;
  std::array<char, 4096> buffer;
  for (;;) {
    std::optional<std::error_code> accepted;
    std::optional<std::error_code> read;
    std::size_t count = 0;
    tcp::endpoint peer;
    listener.async_accept(data.Socket(), peer,
                          [&](std::error_code accept_error) { accepted = accept_error; });
    control_.ReadSome(asio::buffer(buffer), [&](std::error_code read_error, std::size_t n) {
      read = read_error;
      count = n;
    });
    milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    const bool settled = Wait([&] { return accepted || read; }, std::max(left, milliseconds{0}),
                              [&] {
                                std::error_code ignored;
                                listener.cancel(ignored);
                                control_.Cancel();
                              });
    replies_.Append(std::string_view(buffer.data(), count));
    if (!settled) TimedOut(kDataOpenTimeout);
    if (accepted && !*accepted) {
      if (peer.address() == host) return;
      Trace("* Refused a data connection from " + peer.address().to_string() +
            ": not the host's address " + host.to_string() + ".");
      data.Close();
    } else if (accepted && *accepted != asio::error::operation_aborted) {
      ThrowSocketError(*accepted);
    }
    if (*read && *read != asio::error::operation_aborted && count == 0) {
      CloseControl();
      ThrowSocketError(*read);
    }
    if (std::optional<Reply> reply = TakeReply()) throw ReplyError(reply->Text());
  }
}

void FtpClient::Impl::ReadCompletion() {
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
void FtpClient::Impl::SkipReplyAfterBreak() {
  try {
    WaitForReply(limits_.after_abort);
  } catch (const Error&) {
  }
}

// Closes the data connection of a transfer that cannot go on. The host
// reports the broken transfer on the control connection; reading its replies
// keeps the connection usable for the next command.
void FtpClient::Impl::AbandonTransfer(Channel& data) {
  data.Close();
  try {
    std::optional<Reply> reply = WaitForReply(limits_.after_abort);
    if (reply && IsBrokenTransfer(reply->code)) SkipReplyAfterBreak();
  } catch (const Error&) {
  }
}

void FtpClient::Impl::FailTransfer(Channel& data, const std::error_code& error) {
  AbandonTransfer(data);
  ThrowSocketError(error);
}

void FtpClient::Impl::Retrieve(std::string_view command, const DataSink& sink) {
  CheckCommandLine(command);
  Channel data(io_);
  OpenDataConnection(command, {125, 150, 154}, data);
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(FtpClient::kRetrievePiece);
  for (;;) {
    std::optional<std::error_code> result;
    std::size_t count = 0;
    data.ReadSome(asio::buffer(buffer.get(), FtpClient::kRetrievePiece),
                  [&](std::error_code error, std::size_t n) {
                    result = error;
                    count = n;
                  });
    if (!Wait([&] { return result.has_value(); }, limits_.data_silence, [&] { data.Cancel(); })) {
      data.Close();
      TimedOut(kDataReadTimeout);
    }
    if (count > 0) {
      try {
        sink(std::string_view(buffer.get(), count));
      } catch (...) {
        AbandonTransfer(data);
        throw;
      }
    }
    if (EndOfData(*result)) break;
    if (*result) FailTransfer(data, *result);
  }
  data.Close();
  ReadCompletion();
}

void FtpClient::Impl::WriteData(Channel& data, std::string_view bytes) {
  std::optional<std::error_code> result;
  data.Write(asio::buffer(bytes.data(), bytes.size()),
             [&](std::error_code error, std::size_t) { result = error; });
  if (!Wait([&] { return result.has_value(); }, limits_.data_silence, [&] { data.Cancel(); })) {
    data.Close();
    TimedOut(kDataWriteTimeout);
  }
  if (*result) FailTransfer(data, *result);
}

// The end of the data: with TLS a close_notify first, so that the host can
// tell the end from a cut; then the shutdown of the sending side and the close.
void FtpClient::Impl::EndUpload(Channel& data) {
#ifdef VELMORA_TLS
  if (asio::ssl::stream<tcp::socket&>* tls = data.Tls()) {
    bool done = false;
    tls->async_shutdown([&](std::error_code) { done = true; });
    Wait([&] { return done; }, limits_.after_abort, [&] { data.Cancel(); });
  }
#endif
  std::error_code ignored;
  data.Socket().shutdown(tcp::socket::shutdown_send, ignored);
  data.Close();
}

void FtpClient::Impl::Store(std::string_view command, const DataSource& source) {
  CheckCommandLine(command);
  Channel data(io_);
  OpenDataConnection(command, {125, 150}, data);
  std::unique_ptr<char[]> piece = std::make_unique<char[]>(FtpClient::kStorePiece);
  for (;;) {
    std::size_t count = 0;
    try {
      count = source(std::span<char>(piece.get(), FtpClient::kStorePiece));
    } catch (...) {
      // Closed in order, the connection would tell the host that the upload
      // is complete; a reset tells it that the upload broke off.
      std::error_code ignored;
      data.Socket().set_option(asio::socket_base::linger(true, 0), ignored);
      AbandonTransfer(data);
      throw;
    }
    if (count == 0) break;
    WriteData(data, std::string_view(piece.get(), count));
  }
  EndUpload(data);
  ReadCompletion();
}

void CheckCommandLine(std::string_view line) {
  std::size_t bad = line.find_first_of(std::string_view("\r\n\0", 3));
  if (bad != std::string_view::npos) {
    throw ProtocolError("The command for the host holds a line break or a NUL character: " +
                        ForTrace(line.substr(0, bad)));
  }
}

FtpClient::FtpClient() : impl_(std::make_unique<Impl>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::SetIdleHook(std::function<void()> idle) {
  impl_->idle_ = std::move(idle);
}

void FtpClient::SetTrace(std::function<void(std::string_view)> trace) {
  impl_->trace_ = std::move(trace);
}

void FtpClient::SetWaitLimits(const WaitLimits& limits) {
  impl_->limits_ = limits;
}

void FtpClient::Cancel() {
  impl_->cancelled_ = true;
}

const std::function<void()>& FtpClient::IdleHook() const {
  return impl_->idle_;
}

const std::function<void(std::string_view)>& FtpClient::TraceHook() const {
  return impl_->trace_;
}

const WaitLimits& FtpClient::Limits() const {
  return impl_->limits_;
}

bool FtpClient::CancelRequested() const {
  return impl_->cancelled_;
}

void FtpClient::ConnectAndLogin(const std::string& host, std::uint16_t port,
                                const Credentials& credentials,
                                std::optional<milliseconds> connect_limit,
                                const ConnectionMode& mode) {
  impl_->ConnectAndLogin(host, port, credentials, connect_limit, mode);
}

bool FtpClient::Connected() const {
  return impl_->Connected();
}

void FtpClient::Disconnect() {
  impl_->Disconnect();
}

Reply FtpClient::SendCommand(std::string_view line, std::initializer_list<int> accepted) {
  return impl_->SendCommand(line, accepted);
}

void FtpClient::SetTransferType(TransferType type) {
  impl_->SetTransferType(type);
}

void FtpClient::Retrieve(std::string_view command, const DataSink& sink) {
  impl_->Retrieve(command, sink);
}

void FtpClient::Store(std::string_view command, const DataSource& source) {
  impl_->Store(command, source);
}

}  // namespace velmora

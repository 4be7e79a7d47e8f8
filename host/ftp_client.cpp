// The FTP client's facade and its transfer loops: the control dialogue,
// the data connections and the deadline wait live in rooms of their own
// (control_connection, data_connection, deadline_io), and TLS behind the
// seam of tls_session.h.
#include "host/ftp_client.h"

#include <asio/socket_base.hpp>
#include <memory>

#include "host/control_connection.h"
#include "host/data_connection.h"
#include "host/deadline_io.h"
#include "host/host_error.h"
#include "host/socket_errors.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using std::chrono::milliseconds;

constexpr char kDataReadTimeout[] = "Timed out waiting for data from the host.";
constexpr char kDataWriteTimeout[] = "Timed out sending data to the host.";

bool IsBrokenTransfer(int code) {
  return code == 426 || code == 450;
}

}  // namespace

class FtpClient::Impl {
 public:
  Impl() : control_(io_), data_(io_, control_) {}
  ~Impl() { control_.Disconnect(); }

  void ConnectAndLogin(const std::string& host, std::uint16_t port, const Credentials& credentials,
                       std::optional<milliseconds> connect_limit, const ConnectionMode& mode) {
    io_.Resume();
    data_.NewSession();
    control_.ConnectAndLogin(host, port, credentials, connect_limit, mode,
                             TypeCommand(transfer_type_));
  }
  void SetTransferType(TransferType type);
  std::string TypeCommand(TransferType type) const {
    return type == TransferType::kAscii ? "TYPE " + text_type_ : "TYPE I";
  }
  void Retrieve(std::string_view command, const DataSink& sink);
  std::optional<Reply> Store(std::string_view command, const DataSource& source,
                             std::optional<std::string_view> next);

  DeadlineIo io_;
  ControlConnection control_;
  std::string text_type_ = "A";  // TYPE A: the host's own ASCII CCSID

 private:
  void ReadCompletion();
  void AbandonTransfer(Channel& data);
  [[noreturn]] void FailTransfer(Channel& data, const std::error_code& error);
  [[noreturn]] void FailUpload(Channel& data, const std::error_code& error);

  DataConnector data_;
  TransferType transfer_type_ = TransferType::kBinary;
};

void FtpClient::Impl::SetTransferType(TransferType type) {
  if (type == transfer_type_) return;
  if (control_.IsOpen()) {
    control_.SendCommand(TypeCommand(type), {200});
  }
  transfer_type_ = type;
}

void FtpClient::Impl::ReadCompletion() {
  Reply reply = control_.ReadReply(control_.Limits().reply);
  if (IsBrokenTransfer(reply.code)) {
    control_.SkipReplyAfterBreak();
    throw ReplyError(reply.Text());
  }
  if (reply.code != 225 && reply.code != 226 && reply.code != 250) {
    throw ReplyError(reply.Text());
  }
}

// Closes the data connection of a transfer that cannot go on. The host
// reports the broken transfer on the control connection; reading its replies
// keeps the connection usable for the next command.
void FtpClient::Impl::AbandonTransfer(Channel& data) {
  data.Close();
  try {
    std::optional<Reply> reply = control_.WaitForReply(control_.Limits().after_abort);
    if (reply && IsBrokenTransfer(reply->code)) control_.SkipReplyAfterBreak();
  } catch (const Error&) {
  }
}

void FtpClient::Impl::FailTransfer(Channel& data, const std::error_code& error) {
  AbandonTransfer(data);
  ThrowSocketError(error);
}

// The host broke an upload off (a reset, most often after a 426 or 451 of
// its own): its reply, awaited within the usual short limit, says why, and
// the message says what the user is left with.
void FtpClient::Impl::FailUpload(Channel& data, const std::error_code& error) {
  data.Close();
  std::string text = SocketErrorText(error);
  try {
    if (std::optional<Reply> reply = control_.WaitForReply(control_.Limits().after_abort)) {
      text += "\r\nThe host said: " + MessageForDisplay(OneLine(*reply));
      if (IsBrokenTransfer(reply->code)) control_.SkipReplyAfterBreak();
    }
  } catch (const Error&) {
  }
  throw SocketError(SocketErrorNumber(error),
                    text +
                        "\r\nThe member on the host may now be incomplete; the local file is "
                        "unchanged.");
}

void FtpClient::Impl::Retrieve(std::string_view command, const DataSink& sink) {
  CheckCommandLine(command);
  Channel data(io_);
  data_.Open(command, {125, 150, 154}, data);
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(FtpClient::kRetrievePiece);
  for (;;) {
    const std::optional<Transferred> result = data.ReadSome(
        asio::buffer(buffer.get(), FtpClient::kRetrievePiece), control_.Limits().data_silence);
    if (!result) {
      data.Close();
      control_.TimedOut(kDataReadTimeout);
    }
    if (result->count > 0) {
      try {
        sink(std::string_view(buffer.get(), result->count));
      } catch (...) {
        AbandonTransfer(data);
        throw;
      }
    }
    if (data.EndOfData(result->error)) break;
    if (result->error) FailTransfer(data, result->error);
  }
  data.Close();
  ReadCompletion();
}

std::optional<Reply> FtpClient::Impl::Store(std::string_view command, const DataSource& source,
                                            std::optional<std::string_view> next) {
  CheckCommandLine(command);
  if (next) CheckCommandLine(*next);
  Channel data(io_);
  data_.Open(command, {125, 150}, data);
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
    const std::optional<Transferred> written =
        data.Write(asio::buffer(piece.get(), count), control_.Limits().data_silence);
    if (!written) {
      data.Close();
      control_.TimedOut(kDataWriteTimeout);
    }
    if (written->error) FailUpload(data, written->error);
  }
  // The end of the data: with TLS a close_notify first, so that the host can
  // tell the end from a cut; then the shutdown of the sending side and the
  // close.
  data.ShutdownTls(control_.Limits().after_abort);
  std::error_code ignored;
  data.Socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  data.Close();
  if (!next) {
    ReadCompletion();
    return std::nullopt;
  }
  control_.SendLine(*next);
  try {
    ReadCompletion();
  } catch (...) {
    control_.Disconnect();
    throw;
  }
  return control_.ReadReply(control_.Limits().reply);
}

FtpClient::FtpClient() : impl_(std::make_unique<Impl>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::SetIdleHook(std::function<void()> idle) {
  impl_->io_.SetIdleHook(std::move(idle));
}

void FtpClient::SetTrace(std::function<void(std::string_view)> trace) {
  impl_->control_.SetTrace(std::move(trace));
}

void FtpClient::SetWaitLimits(const WaitLimits& limits) {
  impl_->control_.SetWaitLimits(limits);
}

void FtpClient::Cancel() {
  impl_->io_.Cancel();
}

const std::function<void()>& FtpClient::IdleHook() const {
  return impl_->io_.IdleHook();
}

const std::function<void(std::string_view)>& FtpClient::TraceHook() const {
  return impl_->control_.TraceHook();
}

const WaitLimits& FtpClient::Limits() const {
  return impl_->control_.Limits();
}

bool FtpClient::CancelRequested() const {
  return impl_->io_.Cancelled();
}

void FtpClient::ConnectAndLogin(const std::string& host, std::uint16_t port,
                                const Credentials& credentials,
                                std::optional<milliseconds> connect_limit,
                                const ConnectionMode& mode) {
  impl_->ConnectAndLogin(host, port, credentials, connect_limit, mode);
}

bool FtpClient::Connected() const {
  return impl_->control_.IsOpen();
}

void FtpClient::Disconnect() {
  impl_->control_.Disconnect();
}

Reply FtpClient::SendCommand(std::string_view line, std::initializer_list<int> accepted) {
  return impl_->control_.SendCommand(line, accepted);
}

void FtpClient::Post(std::string_view line) {
  impl_->control_.Post(line);
}

void FtpClient::SetTransferType(TransferType type) {
  impl_->SetTransferType(type);
}

void FtpClient::SetTextType(std::string type) {
  impl_->text_type_ = std::move(type);
}

void FtpClient::Retrieve(std::string_view command, const DataSink& sink) {
  impl_->Retrieve(command, sink);
}

void FtpClient::Store(std::string_view command, const DataSource& source) {
  impl_->Store(command, source, std::nullopt);
}

Reply FtpClient::StoreThen(std::string_view command, const DataSource& source,
                           std::string_view next) {
  return *impl_->Store(command, source, next);
}

}  // namespace velmora

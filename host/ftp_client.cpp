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
// What the user is left with after an upload that broke off.
constexpr char kMaybeIncomplete[] =
    "The member on the host may now be incomplete; the local file is unchanged.";
// A protected transfer ends only with the host's close_notify: without it
// the connection may have been cut by someone else, and what came may be
// part of the member only.
constexpr char kTruncated[] =
    "The data connection ended without TLS close_notify: the transfer may be incomplete.";

}  // namespace

class FtpClient::Impl {
 public:
  Impl() : control_(io_), data_(io_, control_) {}
  ~Impl() { control_.Disconnect(); }

  void ConnectAndLogin(const std::string& host, std::uint16_t port, const Credentials& credentials,
                       std::optional<milliseconds> connect_limit, const ConnectionMode& mode) {
    data_.NewSession();
    control_.ConnectAndLogin(host, port, credentials, connect_limit, mode,
                             TypeCommand(transfer_type_));
  }
  void SetTransferType(TransferType type);
  CommandLine TypeCommand(TransferType type) const {
    return CommandLine(type == TransferType::kAscii ? "TYPE " + text_type_ : "TYPE I");
  }
  void Retrieve(const CommandLine& command, const DataSink& sink);
  Ticket Store(const CommandLine& command, const DataSource& source);

  DeadlineIo io_;
  ControlConnection control_;
  std::string text_type_ = "A";  // TYPE A: the host's own ASCII CCSID

 private:
  void AbandonTransfer(Channel& data);
  [[noreturn]] void FailTransfer(Channel& data, const std::error_code& error);
  [[noreturn]] void FailUpload(Channel& data, Ticket upload, const std::error_code& error);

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

// Closes the data connection of a transfer that cannot go on. The host
// reports the broken transfer on the control connection; the replies still
// owed are read so that the connection stays usable for the next command.
void FtpClient::Impl::AbandonTransfer(Channel& data) {
  data.Close();
  control_.BringInStep();
}

void FtpClient::Impl::FailTransfer(Channel& data, const std::error_code& error) {
  AbandonTransfer(data);
  ThrowSocketError(error);
}

// The host broke an upload off (a reset, most often after a 426 or 451 of
// its own): its reply, awaited within the usual short limit, says why, and
// the message says what the user is left with.
void FtpClient::Impl::FailUpload(Channel& data, Ticket upload, const std::error_code& error) {
  data.Close();
  std::string text = SocketErrorText(error);
  if (const std::optional<Reply> reply = control_.BringInStep(upload)) {
    text += "\r\nThe host said: " + MessageForDisplay(OneLine(*reply));
  }
  throw SocketError(SocketErrorNumber(error), text + "\r\n" + kMaybeIncomplete);
}

void FtpClient::Impl::Retrieve(const CommandLine& command, const DataSink& sink) {
  Channel data(io_);
  const Ticket transfer = data_.Open(command, {225, 226, 250}, data);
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
    if (data.Truncated(result->error)) {
      AbandonTransfer(data);
      throw TlsError(kTruncated);
    }
    if (result->error) FailTransfer(data, result->error);
  }
  data.Close();
  control_.Await(transfer);
}

Ticket FtpClient::Impl::Store(const CommandLine& command, const DataSource& source) {
  Channel data(io_);
  const Ticket upload = data_.Open(command, {225, 226, 250}, data);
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
    if (written->error) FailUpload(data, upload, written->error);
  }
  // The end of the data: with TLS a close_notify first, so that the host can
  // tell the end from a cut; then the shutdown of the sending side and the
  // close.
  data.ShutdownTls(control_.Limits().after_abort);
  std::error_code ignored;
  data.Socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  data.Close();
  return upload;
}

FtpClient::FtpClient() : impl_(std::make_unique<Impl>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::SetHooks(ClientHooks hooks) {
  impl_->io_.SetHooks(std::move(hooks.idle), std::move(hooks.give_up));
  impl_->control_.SetTrace(std::move(hooks.trace));
}

void FtpClient::SetWaitLimits(const WaitLimits& limits) {
  impl_->control_.SetWaitLimits(limits);
}

const WaitLimits& FtpClient::Limits() const {
  return impl_->control_.Limits();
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

Ticket FtpClient::Send(const CommandLine& line, Expectation expectation) {
  return impl_->control_.Send(line, std::move(expectation));
}

Reply FtpClient::Await(Ticket ticket) {
  return impl_->control_.Await(ticket);
}

Reply FtpClient::SendCommand(const CommandLine& line, std::initializer_list<int> accepted) {
  return impl_->control_.SendCommand(line, accepted);
}

void FtpClient::SetTransferType(TransferType type) {
  impl_->SetTransferType(type);
}

void FtpClient::SetTextType(std::string type) {
  impl_->text_type_ = std::move(type);
}

void FtpClient::Retrieve(const CommandLine& command, const DataSink& sink) {
  impl_->Retrieve(command, sink);
}

Upload FtpClient::Store(const CommandLine& command, const DataSource& source) {
  return {impl_->Store(command, source)};
}

void FtpClient::Await(Upload upload) {
  try {
    impl_->control_.Await(upload.ticket);
  } catch (const CancelledError&) {
    throw;
  } catch (const std::exception& failure) {
    std::string text = failure.what();
    if (!text.ends_with("\r\n")) text += "\r\n";
    throw BrokenUploadError(text + kMaybeIncomplete);
  }
}

}  // namespace velmora

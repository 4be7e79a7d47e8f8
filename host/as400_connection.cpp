// Login and member transfer on the host connection.
#include "host/as400_connection.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/host_error.h"
#include "text/byte_blocks.h"
#include "text/error.h"

namespace velmora {
namespace {

// GetText() of Lines handed out a buffer at a time: each line, then CR LF.
class LinesText {
 public:
  explicit LinesText(const Lines& lines) : lines_(lines) {}

  std::size_t Read(std::span<char> buffer) {
    constexpr std::string_view kLineEnd = "\r\n";
    std::size_t filled = 0;
    while (filled < buffer.size() && index_ < lines_.Count()) {
      const std::string_view line = lines_.Get(index_);
      const std::string_view rest =
          offset_ < line.size() ? line.substr(offset_) : kLineEnd.substr(offset_ - line.size());
      const std::size_t count = std::min(rest.size(), buffer.size() - filled);
      std::memcpy(buffer.data() + filled, rest.data(), count);
      filled += count;
      offset_ += count;
      if (offset_ == line.size() + kLineEnd.size()) {
        ++index_;
        offset_ = 0;
      }
    }
    return filled;
  }

 private:
  const Lines& lines_;
  int index_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace

HostAddress ParseHostAddress(std::string_view host, std::uint16_t default_port) {
  const auto bad_port = [&] {
    return Error("The port in the host address \"" + std::string(host) +
                 "\" must be a number from 1 to 65535.");
  };
  std::string_view name = host;
  std::string_view rest;
  if (host.starts_with('[')) {
    // An IPv6 address in brackets, with or without ":PORT" after them.
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) throw bad_port();
    name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
    if (rest.empty()) return {std::string(name), default_port};
    if (rest.front() != ':') throw bad_port();
    rest.remove_prefix(1);
  } else {
    const std::size_t colon = host.rfind(':');
    // A second colon makes the whole text a bare IPv6 address.
    if (colon == std::string_view::npos || host.find(':') != colon) {
      return {std::string(host), default_port};
    }
    name = host.substr(0, colon);
    rest = host.substr(colon + 1);
  }
  unsigned port = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
  if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() || port < 1 ||
      port > 65535) {
    throw bad_port();
  }
  return {std::string(name), static_cast<std::uint16_t>(port)};
}

std::string MemberPath(std::string_view lib, std::string_view file, std::string_view member) {
  std::string path;
  path.reserve(lib.size() + file.size() + member.size() + 2);
  path.append(lib).append("/").append(file).append(".").append(member);
  return path;
}

void TAS400Connection::Connect(std::optional<std::chrono::milliseconds> connect_limit) {
  constexpr std::uint16_t kFtpPort = 21;
  HostAddress address = ParseHostAddress(Profile.host, kFtpPort);
  client_.SetTextType(Profile.ccsid == 0 ? "A" : "C " + std::to_string(Profile.ccsid));
  client_.ConnectAndLogin(address.name, address.port, {Profile.user, Profile.password},
                          connect_limit, {Profile.passive, Profile.tls, Profile.ca_file});
}

void TAS400Connection::ConnectIfClosed() {
  if (!Connected()) Connect(std::nullopt);
}

void TAS400Connection::GetMember(std::string_view lib, std::string_view file,
                                 std::string_view member, const DataSink& sink) {
  const CommandLine command("RETR " + MemberPath(lib, file, member));
  ConnectIfClosed();
  client_.SetTransferType(TransferType::kAscii);
  client_.Retrieve(command, sink);
}

void TAS400Connection::PutMember(std::string_view lib, std::string_view file,
                                 std::string_view member, const DataSource& source, bool append) {
  const CommandLine command((append ? "APPE " : "STOR ") + MemberPath(lib, file, member));
  ConnectIfClosed();
  client_.SetTransferType(TransferType::kAscii);
  client_.Await(client_.Store(command, source));
}

bool TAS400Connection::GetMember(std::string_view lib, std::string_view file,
                                 std::string_view member, Lines& lines) {
  MemoryStream received;
  GetMember(lib, file, member, [&](std::string_view bytes) {
    if (received.Size() + bytes.size() > kMaxMemberInMemory) {
      throw TooLargeError("Member " + MemberPath(lib, file, member) + " is larger than " +
                          std::to_string(kMaxMemberInMemory >> 20) +
                          " MiB, more than is read into memory.");
    }
    received.Write(bytes);
  });
  lines.SetText(std::move(received));
  return true;
}

bool TAS400Connection::PutMember(std::string_view lib, std::string_view file,
                                 std::string_view member, const Lines& lines, bool append) {
  LinesText text(lines);
  PutMember(
      lib, file, member, [&](std::span<char> buffer) { return text.Read(buffer); }, append);
  return true;
}

Reply TAS400Connection::RemoteCommand(std::string_view command) {
  return client_.SendCommand(CommandLine("RCMD " + std::string(command)), {});
}

Ticket TAS400Connection::SendRemoteCommand(std::string_view command, Otherwise otherwise) {
  return client_.Send(CommandLine("RCMD " + std::string(command)), {.otherwise = otherwise});
}

Upload TAS400Connection::SendMember(std::string_view lib, std::string_view file,
                                    std::string_view member, const DataSource& source) {
  const CommandLine command("STOR " + MemberPath(lib, file, member));
  ConnectIfClosed();
  client_.SetTransferType(TransferType::kAscii);
  return client_.Store(command, source);
}

Reply TAS400Connection::Await(Ticket ticket) {
  return client_.Await(ticket);
}

void TAS400Connection::Await(Upload upload) {
  client_.Await(upload);
}

}  // namespace velmora

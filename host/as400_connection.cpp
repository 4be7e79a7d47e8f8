// Login and member transfer on the host connection.
#include "host/as400_connection.h"

#include <charconv>

#include "text/error.h"

namespace velmora {

HostAddress ParseHostAddress(std::string_view host, std::uint16_t default_port) {
  std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return {std::string(host), default_port};
  std::string_view digits = host.substr(colon + 1);
  unsigned port = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
      port > 65535) {
    throw Error("The port in the host address \"" + std::string(host) +
                "\" must be a number from 1 to 65535.");
  }
  return {std::string(host.substr(0, colon)), static_cast<std::uint16_t>(port)};
}

std::string MemberPath(std::string_view lib, std::string_view file, std::string_view member) {
  std::string path;
  path.reserve(lib.size() + file.size() + member.size() + 2);
  path.append(lib).append("/").append(file).append(".").append(member);
  return path;
}

void TAS400Connection::Connect(std::optional<std::chrono::milliseconds> connect_limit) {
  HostAddress address = ParseHostAddress(Host, Port);
  client_.ConnectAndLogin(address.name, address.port, {Username, Password}, connect_limit,
                          {Passive, Tls, CaFile});
}

void TAS400Connection::ConnectIfClosed() {
  if (!Connected()) Connect(std::nullopt);
}

bool TAS400Connection::GetMember(std::string_view lib, std::string_view file,
                                 std::string_view member, Lines& lines) {
  const std::string command = "RETR " + MemberPath(lib, file, member);
  CheckCommandLine(command);
  ConnectIfClosed();
  client_.SetTransferType(TransferType::kAscii);
  MemoryStream received = client_.Retrieve(command);
  lines.SetText(std::move(received));
  return true;
}

bool TAS400Connection::PutMember(std::string_view lib, std::string_view file,
                                 std::string_view member, const Lines& lines, bool append) {
  const std::string command = (append ? "APPE " : "STOR ") + MemberPath(lib, file, member);
  CheckCommandLine(command);
  ConnectIfClosed();
  client_.SetTransferType(TransferType::kAscii);
  client_.Store(command, lines);
  return true;
}

Reply TAS400Connection::RemoteCommand(std::string_view command) {
  return client_.SendCommand("RCMD " + std::string(command), {});
}

}  // namespace velmora

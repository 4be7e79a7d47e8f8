// Opening, checking and protecting data connections.
#include "host/data_connection.h"

#include <algorithm>
#include <array>
#include <asio/error.hpp>
#include <optional>
#include <string>

#include "host/host_error.h"
#include "host/socket_errors.h"

namespace velmora {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kDataOpenTimeout[] = "Timed out waiting for the host to open the data connection.";
constexpr char kDataConnectTimeout[] = "Timed out connecting to the host's data port.";

// PORT for an IPv4 listener, as every host knows it; EPRT (RFC 2428) for an
// IPv6 one, which PORT cannot name.
std::string PortCommand(const tcp::endpoint& endpoint) {
  if (endpoint.address().is_v6()) {
    return "EPRT |2|" + endpoint.address().to_string() + "|" + std::to_string(endpoint.port()) +
           "|";
  }
  auto bytes = endpoint.address().to_v4().to_bytes();
  std::string command = "PORT ";
  for (unsigned char byte : bytes) command += std::to_string(byte) + ",";
  command += std::to_string(endpoint.port() >> 8) + "," + std::to_string(endpoint.port() & 0xFF);
  return command;
}

}  // namespace

void DataConnector::Open(std::string_view command, std::initializer_list<int> accepted,
                         Channel& data) {
  if (control_.Mode().passive) {
    ConnectPassive(data);
    control_.SendCommand(command, accepted);
  } else {
    // PORT and the transfer command go out together, and their replies are
    // read in order: one wait for the host instead of two.
    tcp::acceptor listener = Listen();
    control_.SendLine(PortCommand(listener.local_endpoint()));
    control_.SendLine(command);
    const Reply port = control_.ReadReply(control_.Limits().reply);
    if (port.code != 200) {
      // What a host does with a transfer command after refusing its PORT
      // cannot be foreseen (a final reply, or a preliminary one and a wait):
      // the connection would be out of step.
      control_.Disconnect();
      throw ReplyError(port.Text());
    }
    const Reply reply = control_.ReadReply(control_.Limits().reply);
    if (!Accepts(reply.code, accepted)) throw ReplyError(reply.Text());
    Accept(listener, data);
  }
  if (control_.Credentials()) Secure(data);
}

tcp::acceptor DataConnector::Listen() {
  std::error_code error;
  const tcp::endpoint local = control_.Connection().Socket().local_endpoint(error);
  if (error) ThrowSocketError(error);
  tcp::acceptor listener(io_.Context());
  listener.open(local.protocol(), error);
  if (!error) listener.bind(tcp::endpoint(local.address(), 0), error);
  if (!error) listener.listen(1, error);
  if (error) {
    throw SocketError(SocketErrorNumber(asio::error::address_in_use),
                      "Could not bind socket. Address and port are already in use.");
  }
  return listener;
}

// The data connection goes to the port named by the 229 or 227 reply, at
// the address of the control connection's peer: the address inside a 227 may
// be another host's (a bounce) or a private one behind NAT.
void DataConnector::ConnectPassive(Channel& data) {
  const std::uint16_t port = PassiveDataPort();
  const std::optional<std::error_code> result =
      data.Connect(tcp::endpoint(control_.PeerAddress(), port), control_.Limits().data_open);
  if (!result) {
    data.Close();
    control_.TimedOut(kDataConnectTimeout);
  }
  if (*result) ThrowSocketError(*result);
}

std::uint16_t DataConnector::PassiveDataPort() {
  if (extended_passive_) {
    const Reply reply = control_.SendCommand("EPSV", {});
    if (reply.code == 229) {
      const std::optional<std::uint16_t> port = ExtendedPassivePort(reply);
      if (!port) throw ProtocolError("The host's reply to EPSV names no port: " + OneLine(reply));
      return *port;
    }
    // 500 and 502: a host that does not know EPSV, asked no more in this
    // session. Any other refusal is the host's answer to passive mode.
    if (reply.code != 500 && reply.code != 502) throw ReplyError(reply.Text());
    extended_passive_ = false;
  }
  const Reply reply = control_.SendCommand("PASV", {227});
  const std::optional<std::uint16_t> port = PassivePort(reply);
  if (!port) throw ProtocolError("The host's reply to PASV names no port: " + OneLine(reply));
  return *port;
}

// Whether data, just accepted from peer, is the host's; any other is closed
// at once.
bool DataConnector::FromHost(const tcp::endpoint& peer, const asio::ip::address& host,
                             Channel& data) {
  if (peer.address() == host) return true;
  control_.Trace("* Refused a data connection from " + peer.address().to_string() +
                 ": not the host's address " + host.to_string() + ".");
  data.Close();
  return false;
}

// Takes a connection from the host that is already waiting, without waiting
// for one.
bool DataConnector::TakeWaiting(tcp::acceptor& listener, const asio::ip::address& host,
                                Channel& data) {
  std::error_code error;
  listener.non_blocking(true, error);
  while (!error) {
    tcp::endpoint peer;
    listener.accept(data.Socket(), peer, error);
    if (!error && FromHost(peer, host, data)) return true;
  }
  return false;
}

// Waits for the host to connect to the listener, and at the same time for a
// reply on the control connection. A reply that comes before the data
// connection is taken is kept for the transfer when the host's connection
// is waiting already (it sent everything, or part and then 426) or when it
// is a 2xx (the connection is on its way); any other (425: the host cannot
// open the data connection) fails the transfer. A connection from any
// address but the control connection's peer is not the host's: it is
// closed, and the wait goes on within the same limit.
void DataConnector::Accept(tcp::acceptor& listener, Channel& data) {
  const asio::ip::address host = control_.PeerAddress();
  const Clock::time_point deadline = Clock::now() + control_.Limits().data_open;
  Channel& control = control_.Connection();
  std::array<char, 4096> buffer;
  std::optional<Reply> early;
  for (;;) {
    if (!early) early = control_.TakeReply();
    if (early) {
      if (TakeWaiting(listener, host, data)) {
        control_.PutBack(std::move(*early));
        return;
      }
      if (early->code < 200 || early->code > 299) throw ReplyError(early->Text());
    }
    std::optional<std::error_code> accepted;
    std::optional<std::error_code> read;
    std::size_t count = 0;
    tcp::endpoint peer;
    listener.async_accept(data.Socket(), peer,
                          [&](std::error_code accept_error) { accepted = accept_error; });
    if (!early) {
      control.StartRead(asio::buffer(buffer), [&](std::error_code read_error, std::size_t n) {
        read = read_error;
        count = n;
      });
    }
    const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    const bool settled = io_.Wait([&] { return accepted || read; }, std::max(left, milliseconds{0}),
                                  [&] {
                                    std::error_code ignored;
                                    listener.cancel(ignored);
                                    if (!early) control.Cancel();
                                  });
    control_.Append(std::string_view(buffer.data(), count));
    if (!settled) control_.TimedOut(kDataOpenTimeout);
    if (accepted && !*accepted) {
      if (FromHost(peer, host, data)) {
        if (early) control_.PutBack(std::move(*early));
        return;
      }
    } else if (accepted && *accepted != asio::error::operation_aborted) {
      ThrowSocketError(*accepted);
    }
    if (read && *read && *read != asio::error::operation_aborted && count == 0) {
      control_.Close();
      ThrowSocketError(*read);
    }
  }
}

// The data connection resumes the control connection's TLS session, as
// servers such as vsftpd require, so that no other party can take it over.
void DataConnector::Secure(Channel& data) {
  data.StartTls(control_.Credentials()->NewSession(data.Socket(), control_.Connection().Tls()));
  const std::optional<std::error_code> result = data.Handshake(control_.Limits().reply);
  if (!result) {
    data.Close();
    control_.TimedOut("Timed out in the TLS handshake with host \"" + control_.Host() +
                      "\" on the data connection.");
  }
  if (!*result) return;
  const std::string message =
      HandshakeFailure(control_.Host(), " on the data connection", data.Tls()->Failure(*result));
  data.Close();
  control_.SkipReplyAfterBreak();
  throw TlsError(message);
}

}  // namespace velmora

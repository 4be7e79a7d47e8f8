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

Ticket DataConnector::Open(const CommandLine& command, std::initializer_list<int> success,
                           Channel& data) {
  Expectation transfer = Expecting(success);
  transfer.transfer = true;
  Ticket ticket = 0;
  if (control_.Mode().passive) {
    ConnectPassive(data);
    ticket = control_.Send(command, std::move(transfer));
    control_.AwaitUnderWay(ticket);
  } else {
    // PORT and the transfer command go out together, and their replies are
    // read in order: one wait for the host instead of two. A host that
    // refused PORT answers the transfer command too (425 or 503), and the
    // failure waits for that answer so that the connection stays in step.
    tcp::acceptor listener = Listen();
    const Ticket port =
        control_.Send(CommandLine(PortCommand(listener.local_endpoint())), Expecting({200}));
    ticket = control_.Send(command, std::move(transfer));
    control_.Await(port);
    control_.AwaitUnderWay(ticket);
    Accept(listener, ticket, data);
  }
  if (control_.Credentials()) Secure(data);
  return ticket;
}

tcp::acceptor DataConnector::Listen() {
  const tcp::endpoint local = control_.LocalEndpoint();
  std::error_code error;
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

// Waits for the host to connect to the listener, and at the same time for
// the replies on the control connection. A final reply that comes first
// keeps the wait going when it is a success (the host sent everything and
// its connection is on its way). A refusal (a 426 after part of the data)
// is kept for the transfer when the host's connection is waiting already,
// so that the data is read first; without one it fails the transfer with
// the host's words (425: the host cannot open the data connection). A
// connection from any address but the control connection's peer is not the
// host's: it is closed, and the wait goes on within the same limit.
void DataConnector::Accept(tcp::acceptor& listener, Ticket transfer, Channel& data) {
  const asio::ip::address host = control_.PeerAddress();
  const Clock::time_point deadline = Clock::now() + control_.Limits().data_open;
  for (;;) {
    if (control_.Refused(transfer) && TakeWaiting(listener, host, data)) return;
    control_.RaiseRefusal();
    std::optional<std::error_code> accepted;
    tcp::endpoint peer;
    listener.async_accept(data.Socket(), peer,
                          [&](std::error_code accept_error) { accepted = accept_error; });
    const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    const bool settled =
        control_.WaitBeside([&] { return accepted.has_value(); }, std::max(left, milliseconds{0}),
                            [&] {
                              std::error_code ignored;
                              listener.cancel(ignored);
                            },
                            [&] { return accepted.has_value(); });
    if (accepted && !*accepted && FromHost(peer, host, data)) return;
    if (!settled) control_.TimedOut(kDataOpenTimeout);
    if (accepted && *accepted && *accepted != asio::error::operation_aborted) {
      ThrowSocketError(*accepted);
    }
  }
}

// The data connection resumes the control connection's TLS session, as
// servers such as vsftpd require, so that no other party can take it over.
void DataConnector::Secure(Channel& data) {
  data.StartTls(control_.Credentials()->NewSession(data.Socket(), control_.Tls()));
  const std::optional<std::error_code> result = data.Handshake(control_.Limits().reply);
  if (!result) {
    data.Close();
    control_.TimedOut("Timed out in the TLS handshake with host \"" + control_.Host() +
                      "\" on the data connection.");
  }
  std::string message;
  if (*result) {
    message =
        HandshakeFailure(control_.Host(), " on the data connection", data.Tls()->Failure(*result));
  } else if (const std::optional<std::string> outdated = data.Tls()->OutdatedProtocol()) {
    message = OutdatedProtocolFailure(control_.Host(), " on the data connection", *outdated);
  } else {
    return;
  }
  data.Close();
  control_.BringInStep();
  throw TlsError(message);
}

}  // namespace velmora

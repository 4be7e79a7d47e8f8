// The data connections of the FTP client: passive ones (EPSV, else PASV),
// which the client opens to the port the host names, at the control
// connection's peer address; active ones (PORT on IPv4, EPRT on IPv6), for
// which the client listens on the control connection's local address and
// takes only a connection from its peer; each protected by TLS when the
// session is.
#pragma once

#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <initializer_list>

#include "host/command_line.h"
#include "host/control_connection.h"
#include "host/deadline_io.h"
#include "host/reply_queue.h"

namespace velmora {

// Throws what FtpClient documents.
class DataConnector {
 public:
  DataConnector(DeadlineIo& io, ControlConnection& control) : io_(io), control_(control) {}

  // Opens data as the connection mode asks and sends command (RETR, STOR or
  // APPE, whose final reply means success when it is one of success) on the
  // control connection at the right moment, in active mode together with
  // its PORT. Returns once the host has the data connection under way, with
  // the command's ticket, whose final reply is still to be awaited; a
  // refusal of PORT or of the command raises ReplyError with the host's
  // words.
  Ticket Open(const CommandLine& command, std::initializer_list<int> success, Channel& data);
  // A new login: EPSV is tried again.
  void NewSession() { extended_passive_ = true; }

 private:
  asio::ip::tcp::acceptor Listen();
  void Accept(asio::ip::tcp::acceptor& listener, Ticket transfer, Channel& data);
  bool FromHost(const asio::ip::tcp::endpoint& peer, const asio::ip::address& host, Channel& data);
  bool TakeWaiting(asio::ip::tcp::acceptor& listener, const asio::ip::address& host, Channel& data);
  void ConnectPassive(Channel& data);
  // The data port the host names, from EPSV or, once the host has refused
  // EPSV as unknown, from PASV.
  std::uint16_t PassiveDataPort();
  void Secure(Channel& data);

  DeadlineIo& io_;
  ControlConnection& control_;
  bool extended_passive_ = true;
};

}  // namespace velmora

// The data connections of the FTP client: passive ones, which the client
// opens to the port the host names, at the control connection's peer
// address; active ones, for which the client listens and takes only a
// connection from that address; each protected by TLS when the session is.
#pragma once

#include <asio/ip/tcp.hpp>
#include <initializer_list>
#include <string_view>

#include "host/control_connection.h"
#include "host/deadline_io.h"

namespace velmora {

// Throws what FtpClient documents.
class DataConnector {
 public:
  DataConnector(DeadlineIo& io, ControlConnection& control) : io_(io), control_(control) {}

  // Opens data as the connection mode asks and sends command (RETR, STOR or
  // APPE) on the control connection at the right moment, taking a reply in
  // accepted; ReplyError for any other.
  void Open(std::string_view command, std::initializer_list<int> accepted, Channel& data);

 private:
  asio::ip::tcp::acceptor Listen();
  void Accept(asio::ip::tcp::acceptor& listener, Channel& data);
  void ConnectPassive(Channel& data);
  void Secure(Channel& data);

  DeadlineIo& io_;
  ControlConnection& control_;
};

}  // namespace velmora

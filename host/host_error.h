// Failures of the host connection. Each what() is the exact message the user
// sees; the subclasses let callers and tests tell the kinds apart.
#pragma once

#include <string>

#include "text/error.h"

namespace velmora {

// A socket-level failure: "Socket Error # <number>" CR LF <text>, with the
// Windows socket error numbers on every platform.
class SocketError : public Error {
 public:
  SocketError(int number, const std::string& text)
      : Error("Socket Error # " + std::to_string(number) + "\r\n" + text), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

// The host closed the control connection: "Connection Closed Gracefully.".
class ConnectionClosedError : public Error {
 public:
  ConnectionClosedError() : Error("Connection Closed Gracefully.") {}
};

// A wait on the network passed its limit.
class TimeoutError : public Error {
 public:
  using Error::Error;
};

// The user cancelled the operation while the client waited; the connection
// has been closed as after a timeout.
class CancelledError : public Error {
 public:
  CancelledError() : Error("Operation cancelled.") {}
};

// The host answered with a code the step does not accept; the message is the
// reply's text lines without their codes, each followed by CR LF.
class ReplyError : public Error {
 public:
  using Error::Error;
};

// TLS could not be set up: the host refused AUTH TLS, the handshake failed,
// or the host's certificate is not trusted or not for the host's name.
class TlsError : public Error {
 public:
  using Error::Error;
};

// An upload whose data went but whose confirmation the host did not give:
// the failure's words, then that the member on the host may now be
// incomplete.
class BrokenUploadError : public Error {
 public:
  using Error::Error;
};

// A member too large for the whole of it to be held in memory.
class TooLargeError : public Error {
 public:
  using Error::Error;
};

// Any other breach of the protocol: an over-long reply line, a reply that is
// not one, a command line that would carry a line break.
class ProtocolError : public Error {
 public:
  using Error::Error;
};

}  // namespace velmora

// The seam between the FTP client and a platform's TLS: explicit FTP over TLS
// needs a client handshake on an open TCP connection, reads and writes
// through it, its close_notify, a data connection that resumes the control
// connection's TLS session, and the words of a failed verification. Each
// platform has one implementation, chosen by the build: tls_openssl.cpp
// (OpenSSL through Asio) and tls_schannel.cpp (Schannel, on Windows).
//
// Every operation starts asynchronously on the socket's io_context and
// reports through its handler, which runs from that context, as Asio's own
// operations do: the FTP client bounds each one with its deadline wait, and
// when the wait gives up it cancels or closes the socket and runs the
// context until every handler has run. An implementation must therefore call
// each handler exactly once, also after the socket was cancelled or closed
// (with the error the socket gave), and keep nothing of the caller's beyond
// that call.
#pragma once

#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// Why a handshake failed, for the message the FTP client builds; the same
// kinds and sentences on every platform.
struct TlsFailure {
  enum class Kind {
    kUntrusted,  // the chain ends in no trusted certificate, or is expired or not yet valid
    kOtherHost,  // trusted, but the host's name or address is not in its subject alternative names
    kNotTls,     // the host's bytes are not TLS: it went on in clear after 234
    kHandshake,  // anything else, such as no common protocol version
  };
  Kind kind = Kind::kHandshake;
  // The platform's own words, ending in a period ("certificate has expired.").
  std::string detail;
};

// One TLS connection of the client over a connected TCP socket.
class TlsSession {
 public:
  using Handler = std::function<void(std::error_code)>;
  using TransferHandler = std::function<void(std::error_code, std::size_t)>;

  virtual ~TlsSession() = default;

  // The client's handshake, with the host's certificate verified: an error
  // when the handshake or the verification fails (Failure then says why).
  virtual void AsyncHandshake(Handler handler) = 0;
  // Reads at least one byte of plain data; the host's close_notify ends with
  // an error that EndOfData accepts, a close without it (or inside a record)
  // with one that Truncated accepts.
  virtual void AsyncReadSome(asio::mutable_buffer buffer, TransferHandler handler) = 0;
  // Writes the whole buffer.
  virtual void AsyncWrite(asio::const_buffer buffer, TransferHandler handler) = 0;
  // Sends close_notify; it need not wait for the host's.
  virtual void AsyncShutdown(Handler handler) = 0;

  virtual bool EndOfData(const std::error_code& error) const = 0;
  // The host's end of the connection without close_notify: for a data
  // connection a cut transfer, never its end.
  virtual bool Truncated(const std::error_code& error) const = 0;
  // After the handshake: the name of the protocol negotiated ("TLSv1",
  // "TLSv1.1") when it is older than TLS 1.2, which is all the client
  // accepts; nothing for TLS 1.2 or later.
  virtual std::optional<std::string> OutdatedProtocol() const = 0;
  // After a failed AsyncHandshake: what went wrong, from error and the
  // session's verification state.
  virtual TlsFailure Failure(const std::error_code& error) const = 0;
  // For the trace once the handshake is done: "TLSv1.3, cipher
  // TLS_AES_256_GCM_SHA384".
  virtual std::string Description() const = 0;
};

// The credentials of one FTP session: the trusted certificates (the system's
// own and those of the CA file) and the cache of TLS sessions, made once per
// login and shared by the control connection and every data connection, so
// that a data connection can resume the control connection's session as
// servers such as vsftpd require (require_ssl_reuse). TLS 1.2 or later only.
class TlsCredentials {
 public:
  // host is the name or the IP address as the user gave it: the certificate
  // must carry it in its subject alternative names, and a name (not an
  // address) goes out as the server name of the handshake. ca_pem holds
  // PEM certificates trusted as further roots (empty: none), read from the
  // file ca_file, which messages name. Throws TlsError when the certificates
  // cannot be used.
  static std::unique_ptr<TlsCredentials> Create(const std::string& host, std::string_view ca_pem,
                                                const std::string& ca_file);

  virtual ~TlsCredentials() = default;

  // A client session over socket, which must stay open while the session
  // lives. resume is the control connection's session when socket is a data
  // connection: the new session offers its TLS session for resumption, with
  // the same target host; null for the control connection.
  virtual std::unique_ptr<TlsSession> NewSession(asio::ip::tcp::socket& socket,
                                                 const TlsSession* resume) = 0;
};

}  // namespace velmora

// TLS through OpenSSL and Asio's SSL streams: the system's trusted
// certificates and those of the CA file, the host's name or address checked
// by OpenSSL against the certificate, and a data connection that offers the
// control connection's TLS session for resumption.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <asio/ssl.hpp>
#include <asio/write.hpp>
#include <optional>
#include <string>

#include "host/host_error.h"
#include "host/tls_session.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using asio::ip::tcp;

class OpenSslSession : public TlsSession {
 public:
  OpenSslSession(tcp::socket& socket, asio::ssl::context& context, const std::string& host,
                 const OpenSslSession* resume)
      : stream_(socket, context) {
    SSL* ssl = stream_.native_handle();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    std::error_code not_address;
    asio::ip::make_address(host, not_address);
    if (!not_address) {
      X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
      X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
      SSL_set_tlsext_host_name(ssl, host.c_str());
    }
    if (resume) SSL_set_session(ssl, SSL_get_session(resume->stream_.native_handle()));
  }

  void AsyncHandshake(Handler handler) override {
    stream_.async_handshake(asio::ssl::stream_base::client, std::move(handler));
  }
  void AsyncReadSome(asio::mutable_buffer buffer, TransferHandler handler) override {
    stream_.async_read_some(buffer, std::move(handler));
  }
  void AsyncWrite(asio::const_buffer buffer, TransferHandler handler) override {
    asio::async_write(stream_, buffer, std::move(handler));
  }
  void AsyncShutdown(Handler handler) override { stream_.async_shutdown(std::move(handler)); }

  // Asio reports the host's close_notify as the end of the stream, and an
  // end without it (SSL_R_UNEXPECTED_EOF_WHILE_READING) as a truncation.
  bool EndOfData(const std::error_code& error) const override { return error == asio::error::eof; }
  bool Truncated(const std::error_code& error) const override {
    return error == asio::ssl::error::stream_truncated;
  }

  std::optional<std::string> OutdatedProtocol() const override {
    SSL* ssl = stream_.native_handle();
    if (SSL_version(ssl) >= TLS1_2_VERSION) return std::nullopt;
    return std::string(SSL_get_version(ssl));
  }

  TlsFailure Failure(const std::error_code& error) const override {
    const long verified = SSL_get_verify_result(stream_.native_handle());
    if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) {
      return {TlsFailure::Kind::kOtherHost,
              std::string(X509_verify_cert_error_string(verified)) + "."};
    }
    if (verified != X509_V_OK) {
      return {TlsFailure::Kind::kUntrusted,
              std::string(X509_verify_cert_error_string(verified)) + "."};
    }
    // A host that goes on in clear after 234 sends a reply line where the
    // server's hello belongs.
    std::string detail = MessageForDisplay(error.message());
    if (!detail.ends_with('.')) detail += '.';
    if (error.category() == asio::error::get_ssl_category() &&
        ERR_GET_REASON(static_cast<unsigned long>(error.value())) == SSL_R_WRONG_VERSION_NUMBER) {
      return {TlsFailure::Kind::kNotTls, detail};
    }
    return {TlsFailure::Kind::kHandshake, detail};
  }

  std::string Description() const override {
    SSL* ssl = stream_.native_handle();
    return std::string(SSL_get_version(ssl)) + ", cipher " + SSL_get_cipher_name(ssl);
  }

 private:
  // native_handle() is not const in Asio; the session's state is only read.
  mutable asio::ssl::stream<tcp::socket&> stream_;
};

class OpenSslCredentials : public TlsCredentials {
 public:
  OpenSslCredentials(const std::string& host, std::string_view ca_pem, const std::string& ca_file)
      : context_(asio::ssl::context::tls_client), host_(host) {
    SSL_CTX_set_min_proto_version(context_.native_handle(), TLS1_2_VERSION);
    std::error_code error;
    context_.set_default_verify_paths(error);
    if (!ca_pem.empty()) {
      context_.add_certificate_authority(asio::buffer(ca_pem.data(), ca_pem.size()), error);
      if (error) {
        throw TlsError("The certificate file \"" + ca_file +
                       "\" cannot be read: " + MessageForDisplay(error.message()));
      }
    }
    context_.set_verify_mode(asio::ssl::verify_peer);
  }

  std::unique_ptr<TlsSession> NewSession(tcp::socket& socket, const TlsSession* resume) override {
    return std::make_unique<OpenSslSession>(socket, context_, host_,
                                            static_cast<const OpenSslSession*>(resume));
  }

 private:
  asio::ssl::context context_;
  std::string host_;
};

}  // namespace

std::unique_ptr<TlsCredentials> TlsCredentials::Create(const std::string& host,
                                                       std::string_view ca_pem,
                                                       const std::string& ca_file) {
  return std::make_unique<OpenSslCredentials>(host, ca_pem, ca_file);
}

}  // namespace velmora

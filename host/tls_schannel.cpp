// TLS through Schannel, the system's own: one credential handle per login,
// shared by the control connection and every data connection with the host
// as the target name, so that Schannel's session cache lets a data
// connection resume the control connection's session. The host's certificate
// is verified here rather than by Schannel: its chain against the system's
// certificate store and, failing that, against a chain engine whose only
// roots are the CA file's certificates; then the host's name or address
// against the certificate's subject alternative names.
//
// Every step that waits on the network is an Asio operation on the socket,
// so the FTP client's deadline wait bounds and cancels it. The bytes
// received and not yet used sit in one buffer of fixed size, and the plain
// data of at most one record waits for the next read.
#include <algorithm>
#include <asio/ip/address.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/tls_session.h"
#include "text/text_rules.h"

// After Asio, which includes winsock2.h before windows.h; in this order,
// which the Windows headers need.
// clang-format off
#include <subauth.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
// clang-format on

namespace velmora {
namespace {

using asio::ip::tcp;

// The bytes of the host not yet used: a whole TLS record (at most 18 KiB)
// and the handshake's messages, which a certificate chain may spread over
// several records.
constexpr std::size_t kIncomingLimit = 64 * 1024;

// Records encrypted for one write to the socket.
constexpr std::size_t kRecordsPerWrite = 4;

constexpr ULONG kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_MANUAL_CRED_VALIDATION;

// The first byte of every TLS record is its content type, 20 to 23; TLS
// 1.2 shows alerts as such, TLS 1.3 as application data.
constexpr unsigned char kAlertRecord = 21;

bool StartsLikeTls(unsigned char byte) {
  return byte >= 20 && byte <= 23;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  narrow.pop_back();
  return narrow;
}

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

// The words of Schannel's failures, which the system gives only in its own
// language and not at all under every Windows.
std::string StatusText(SECURITY_STATUS status) {
  switch (status) {
    case SEC_E_ALGORITHM_MISMATCH:
      return "the host and this system have no TLS version or cipher in common "
             "(SEC_E_ALGORITHM_MISMATCH).";
    case SEC_E_UNSUPPORTED_FUNCTION:
      return "the host asked for a TLS version or feature that is not allowed "
             "(SEC_E_UNSUPPORTED_FUNCTION).";
    case SEC_E_ILLEGAL_MESSAGE:
      return "the host's TLS message is not valid or is an alert (SEC_E_ILLEGAL_MESSAGE).";
    case SEC_E_INVALID_TOKEN:
      return "the host's TLS data is not valid (SEC_E_INVALID_TOKEN).";
    case SEC_E_MESSAGE_ALTERED:
      return "the host's TLS data was altered (SEC_E_MESSAGE_ALTERED).";
    case SEC_E_DECRYPT_FAILURE:
      return "the host's TLS data cannot be decrypted (SEC_E_DECRYPT_FAILURE).";
    case SEC_E_BUFFER_TOO_SMALL:
      return "the host's TLS message is larger than 64 KiB (SEC_E_BUFFER_TOO_SMALL).";
    case SEC_E_INTERNAL_ERROR:
      return "Schannel failed (SEC_E_INTERNAL_ERROR).";
    case SEC_E_NO_CREDENTIALS:
      return "Schannel has no credentials for the connection (SEC_E_NO_CREDENTIALS).";
    case SEC_E_INSUFFICIENT_MEMORY:
      return "Schannel is out of memory (SEC_E_INSUFFICIENT_MEMORY).";
    default:
      return "Schannel failed with status " + Hex(static_cast<unsigned long>(status)) + ".";
  }
}

class SchannelCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "schannel"; }
  std::string message(int value) const override { return StatusText(value); }
};

const std::error_category& Schannel() {
  static const SchannelCategory category;
  return category;
}

std::error_code StatusError(SECURITY_STATUS status) {
  return {static_cast<int>(status), Schannel()};
}

// What a chain's trust status says, for the first fault it names.
std::string TrustText(DWORD status) {
  if (status & CERT_TRUST_IS_NOT_TIME_VALID) return "certificate has expired or is not yet valid.";
  if (status & CERT_TRUST_IS_REVOKED) return "certificate has been revoked.";
  if (status & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return "certificate signature is not valid.";
  if (status & CERT_TRUST_IS_UNTRUSTED_ROOT) {
    return "the certificate chain ends in a root that is not trusted.";
  }
  if (status & CERT_TRUST_IS_PARTIAL_CHAIN) return "unable to get the certificate's issuer.";
  if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return "certificate is not for a server.";
  if (status & CERT_TRUST_IS_CYCLIC) return "the certificate chain is cyclic.";
  if (status & CERT_TRUST_INVALID_BASIC_CONSTRAINTS) {
    return "an issuer in the chain is not a certificate authority.";
  }
  return "the certificate chain is not valid (trust status " + Hex(status) + ").";
}

// Whether a DNS name of a certificate names host: equal but for case, or a
// wildcard standing for the whole left-most label of a name of three labels
// or more ("*.example.com" for "ftp.example.com", not for "example.com").
bool DnsNameMatches(std::string_view pattern, std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (pattern.ends_with('.')) pattern.remove_suffix(1);
  if (pattern.starts_with("*.")) {
    const std::string_view parent = pattern.substr(2);
    const std::size_t dot = host.find('.');
    if (parent.find('.') == std::string_view::npos || dot == 0 || dot == std::string_view::npos) {
      return false;
    }
    return SameTextIgnoringCase(host.substr(dot + 1), parent);
  }
  return SameTextIgnoringCase(pattern, host);
}

// A Windows handle closed once, by the function given.
template <typename Handle, auto Close>
class Owned {
 public:
  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  ~Owned() {
    if (handle_) Close(handle_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Handle Get() const { return handle_; }

 private:
  Handle handle_ = nullptr;
};

void CloseStore(HCERTSTORE store) {
  CertCloseStore(store, 0);
}

using Store = Owned<HCERTSTORE, CloseStore>;
using ChainEngine = Owned<HCERTCHAINENGINE, CertFreeCertificateChainEngine>;
using Chain = Owned<PCCERT_CHAIN_CONTEXT, CertFreeCertificateChain>;
using Certificate = Owned<PCCERT_CONTEXT, CertFreeCertificateContext>;

// Memory that Schannel allocated for an output token.
class ContextBuffer {
 public:
  explicit ContextBuffer(void* buffer) : buffer_(buffer) {}
  ~ContextBuffer() {
    if (buffer_) FreeContextBuffer(buffer_);
  }
  ContextBuffer(const ContextBuffer&) = delete;
  ContextBuffer& operator=(const ContextBuffer&) = delete;

 private:
  void* buffer_;
};

class SchannelCredentials;

class SchannelSession : public TlsSession {
 public:
  SchannelSession(tcp::socket& socket, SchannelCredentials& credentials)
      : socket_(socket), credentials_(credentials), incoming_(kIncomingLimit) {}
  ~SchannelSession() override {
    if (has_context_) DeleteSecurityContext(&context_);
  }

  void AsyncHandshake(Handler handler) override;
  void AsyncReadSome(asio::mutable_buffer buffer, TransferHandler handler) override;
  void AsyncWrite(asio::const_buffer buffer, TransferHandler handler) override;
  void AsyncShutdown(Handler handler) override;

  // The socket's end is the end of the data only after the host's
  // close_notify; ReadStep reports it as such once it has seen one.
  bool EndOfData(const std::error_code& error) const override {
    return error == asio::error::eof && !truncated_;
  }
  bool Truncated(const std::error_code& error) const override {
    return error == asio::error::eof && truncated_;
  }
  std::optional<std::string> OutdatedProtocol() const override;
  TlsFailure Failure(const std::error_code& error) const override;
  std::string Description() const override;

 private:
  // Runs InitializeSecurityContext over the bytes received until the
  // handshake is done, sending its tokens and reading what it lacks.
  void Negotiate(Handler done);
  void SendToken(const std::string& token, Handler then);
  // Reads more of the host's bytes after those not yet used.
  void ReceiveMore(Handler then);
  void FinishHandshake(Handler done);
  std::optional<TlsFailure> VerifyHost();
  void ReadStep(asio::mutable_buffer buffer, std::size_t delivered, bool in_handler,
                TransferHandler handler);
  std::size_t TakePlain(asio::mutable_buffer buffer);
  void WriteStep(asio::const_buffer rest, std::size_t written, bool in_handler,
                 TransferHandler handler);
  // Calls handler from the context: at once inside a handler, else posted.
  void Complete(const TransferHandler& handler, std::error_code error, std::size_t count,
                bool in_handler);
  // Keeps the last extra bytes of the input, which Schannel left unused.
  void KeepExtra(const SecBuffer& extra);

  template <typename Function>
  void Post(Function function) {
    asio::post(socket_.get_executor(), std::move(function));
  }

  tcp::socket& socket_;
  SchannelCredentials& credentials_;
  CtxtHandle context_{};
  bool has_context_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<unsigned char> incoming_;
  std::size_t incoming_size_ = 0;
  bool received_any_ = false;
  // Plain data of the last record that did not fit the reader's buffer.
  std::vector<unsigned char> plain_;
  std::size_t plain_start_ = 0;
  // The record being written, and apart from it the handshake's token, which
  // a read may send while a write is under way.
  std::vector<unsigned char> outgoing_;
  std::string token_;
  bool closed_by_host_ = false;
  bool truncated_ = false;  // the socket ended before the host's close_notify
  std::optional<TlsFailure> failure_;
};

class SchannelCredentials : public TlsCredentials {
 public:
  SchannelCredentials(const std::string& host, std::string_view ca_pem, const std::string& ca_file)
      : host_(host), target_(Wide(host)) {
    std::error_code not_address;
    const asio::ip::address address = asio::ip::make_address(host, not_address);
    if (!not_address) address_ = address;
    if (!ca_pem.empty()) LoadCaFile(ca_pem, ca_file);
    Acquire();
  }
  ~SchannelCredentials() override { FreeCredentialsHandle(&handle_); }

  std::unique_ptr<TlsSession> NewSession(tcp::socket& socket, const TlsSession*) override {
    // Schannel keeps the sessions of one credential handle by target name:
    // the data connection resumes the control connection's session through
    // them.
    return std::make_unique<SchannelSession>(socket, *this);
  }

  CredHandle* Handle() { return &handle_; }
  SEC_WCHAR* Target() { return target_.data(); }

  // The chain of the host's certificate, with the certificates it sent.
  DWORD ChainStatus(HCERTCHAINENGINE engine, PCCERT_CONTEXT certificate) const {
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // Only what is cached: fetching missing issuers or revocation lists
    // would be a network wait without a bound.
    if (!CertGetCertificateChain(engine, certificate, nullptr, certificate->hCertStore, &para,
                                 CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL, nullptr, &chain)) {
      return CERT_TRUST_IS_PARTIAL_CHAIN;
    }
    const Chain owned(chain);
    return chain->TrustStatus.dwErrorStatus;
  }

  std::optional<TlsFailure> Verify(PCCERT_CONTEXT certificate) const {
    DWORD status = ChainStatus(nullptr, certificate);
    if (status != 0 && ca_engine_) status = ChainStatus(ca_engine_->Get(), certificate);
    if (status != 0) return TlsFailure{TlsFailure::Kind::kUntrusted, TrustText(status)};
    if (!NamesHost(certificate)) {
      return TlsFailure{TlsFailure::Kind::kOtherHost,
                        "its subject alternative names do not include " + host_ + "."};
    }
    return std::nullopt;
  }

 private:
  void LoadCaFile(std::string_view pem, const std::string& ca_file) {
    const auto unreadable = [&](const std::string& why) {
      return TlsError("The certificate file \"" + ca_file + "\" cannot be read: " + why);
    };
    ca_store_ = std::make_unique<Store>(
        CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!ca_store_->Get()) throw unreadable("no certificate store.");
    constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    int count = 0;
    for (std::size_t begin = pem.find("-----BEGIN CERTIFICATE-----");
         begin != std::string_view::npos;
         begin = pem.find("-----BEGIN CERTIFICATE-----", begin + 1)) {
      const std::size_t end = pem.find(kEnd, begin);
      if (end == std::string_view::npos) throw unreadable("a certificate has no end line.");
      const std::string block(pem.substr(begin, end + kEnd.size() - begin));
      DWORD size = 0;
      if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        throw unreadable("a certificate is not valid base64.");
      }
      std::vector<BYTE> der(size);
      CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                           CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr);
      if (!CertAddEncodedCertificateToStore(ca_store_->Get(), X509_ASN_ENCODING, der.data(), size,
                                            CERT_STORE_ADD_USE_EXISTING, nullptr)) {
        throw unreadable("a certificate in it is not valid.");
      }
      ++count;
    }
    if (count == 0) throw unreadable("it holds no PEM certificate.");
    CERT_CHAIN_ENGINE_CONFIG config{};
    config.cbSize = sizeof config;
    config.hExclusiveRoot = ca_store_->Get();
    HCERTCHAINENGINE engine = nullptr;
    if (!CertCreateCertificateChainEngine(&config, &engine)) {
      throw unreadable("its certificates cannot be made trusted roots (error " +
                       std::to_string(GetLastError()) + ").");
    }
    ca_engine_ = std::make_unique<ChainEngine>(engine);
  }

  // TLS 1.2 or later. Windows before 10 (1809) knows only SCHANNEL_CRED,
  // with which Schannel never offers TLS 1.3.
  void Acquire() {
    constexpr DWORD kFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TLS_PARAMETERS parameters{};
    parameters.grbitDisabledProtocols =
        static_cast<DWORD>(~(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT));
    SCH_CREDENTIALS modern{};
    modern.dwVersion = SCH_CREDENTIALS_VERSION;
    modern.dwFlags = kFlags;
    modern.cTlsParameters = 1;
    modern.pTlsParameters = &parameters;
    SECURITY_STATUS status = AcquireCredentialsHandleW(
        nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &modern,
        nullptr, nullptr, &handle_, nullptr);
    if (status == SEC_E_OK) return;
    SCHANNEL_CRED legacy{};
    legacy.dwVersion = SCHANNEL_CRED_VERSION;
    legacy.dwFlags = kFlags;
    legacy.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    status = AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W),
                                       SECPKG_CRED_OUTBOUND, nullptr, &legacy, nullptr, nullptr,
                                       &handle_, nullptr);
    if (status != SEC_E_OK) {
      throw TlsError("TLS cannot be set up for host \"" + host_ + "\": " + StatusText(status));
    }
  }

  bool NamesHost(PCCERT_CONTEXT certificate) const {
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    if (!extension) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                             extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                             &size)) {
      return false;
    }
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
      const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
      if (address_) {
        if (entry.dwAltNameChoice != CERT_ALT_NAME_IP_ADDRESS) continue;
        const CRYPT_DATA_BLOB& blob = entry.IPAddress;
        if (address_->is_v4()) {
          const auto bytes = address_->to_v4().to_bytes();
          found = blob.cbData == bytes.size() && std::memcmp(blob.pbData, bytes.data(), 4) == 0;
        } else {
          const auto bytes = address_->to_v6().to_bytes();
          found = blob.cbData == bytes.size() && std::memcmp(blob.pbData, bytes.data(), 16) == 0;
        }
      } else if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
        found = DnsNameMatches(Narrow(entry.pwszDNSName), host_);
      }
    }
    LocalFree(names);
    return found;
  }

  std::string host_;
  std::wstring target_;
  std::optional<asio::ip::address> address_;
  std::unique_ptr<Store> ca_store_;
  std::unique_ptr<ChainEngine> ca_engine_;
  CredHandle handle_{};
};

void SchannelSession::AsyncHandshake(Handler handler) {
  Negotiate([this, handler = std::move(handler)](std::error_code error) {
    if (error) return handler(error);
    FinishHandshake(handler);
  });
}

void SchannelSession::Negotiate(Handler done) {
  SecBuffer in[2] = {
      {static_cast<unsigned long>(incoming_size_), SECBUFFER_TOKEN, incoming_.data()},
      {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
  SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
  SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out};
  ULONG attributes = 0;
  const bool first = !has_context_;
  const SECURITY_STATUS status = InitializeSecurityContextW(
      credentials_.Handle(), first ? nullptr : &context_, credentials_.Target(), kContextFlags, 0,
      0, first ? nullptr : &in_desc, 0, &context_, &out_desc, &attributes, nullptr);
  if (first && !FAILED(status)) has_context_ = true;
  const ContextBuffer owned(out[0].pvBuffer);
  const std::string token(static_cast<const char*>(out[0].pvBuffer),
                          out[0].pvBuffer ? out[0].cbBuffer : 0);

  if (status == SEC_E_INCOMPLETE_MESSAGE) {
    return ReceiveMore([this, done](std::error_code error) {
      if (error) return done(error);
      Negotiate(done);
    });
  }
  if (FAILED(status)) {
    // Schannel gives an alert to send when it refuses the host's message.
    if (token.empty()) return Post([done, status] { done(StatusError(status)); });
    return SendToken(token, [done, status](std::error_code) { done(StatusError(status)); });
  }
  if (first) {
    incoming_size_ = 0;
  } else if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
    KeepExtra(in[1]);
  } else {
    incoming_size_ = 0;
  }
  SendToken(token, [this, done, status](std::error_code error) {
    if (error) return done(error);
    if (status == SEC_E_OK) return done({});
    // SEC_I_CONTINUE_NEEDED, or SEC_I_INCOMPLETE_CREDENTIALS for a host that
    // asks for a client certificate: there is none, and Schannel goes on
    // without one when called again.
    if (incoming_size_ > 0 || status == SEC_I_INCOMPLETE_CREDENTIALS) return Negotiate(done);
    ReceiveMore([this, done](std::error_code read_error) {
      if (read_error) return done(read_error);
      Negotiate(done);
    });
  });
}

void SchannelSession::SendToken(const std::string& token, Handler then) {
  if (token.empty()) return Post([then] { then({}); });
  token_ = token;
  asio::async_write(socket_, asio::buffer(token_),
                    [then](std::error_code error, std::size_t) { then(error); });
}

void SchannelSession::ReceiveMore(Handler then) {
  if (incoming_size_ == incoming_.size()) {
    return Post([then] { then(StatusError(SEC_E_BUFFER_TOO_SMALL)); });
  }
  socket_.async_read_some(
      asio::buffer(incoming_.data() + incoming_size_, incoming_.size() - incoming_size_),
      [this, then](std::error_code error, std::size_t count) {
        if (!received_any_ && count > 0) {
          received_any_ = true;
          if (!StartsLikeTls(incoming_[0])) {
            failure_ =
                TlsFailure{TlsFailure::Kind::kNotTls, "its first bytes are not a TLS record."};
            return then(StatusError(SEC_E_ILLEGAL_MESSAGE));
          }
        }
        incoming_size_ += count;
        then(error);
      });
}

void SchannelSession::KeepExtra(const SecBuffer& extra) {
  std::memmove(incoming_.data(), incoming_.data() + incoming_size_ - extra.cbBuffer,
               extra.cbBuffer);
  incoming_size_ = extra.cbBuffer;
}

void SchannelSession::FinishHandshake(Handler done) {
  if (sizes_.cbMaximumMessage == 0) {
    const SECURITY_STATUS status =
        QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
    if (status != SEC_E_OK) return Post([done, status] { done(StatusError(status)); });
    outgoing_.reserve(sizes_.cbHeader + sizes_.cbMaximumMessage + sizes_.cbTrailer);
  }
  failure_ = VerifyHost();
  if (failure_) return Post([done] { done(StatusError(SEC_E_CERT_UNKNOWN)); });
  Post([done] { done({}); });
}

std::optional<TlsFailure> SchannelSession::VerifyHost() {
  PCCERT_CONTEXT remote = nullptr;
  if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote) != SEC_E_OK ||
      !remote) {
    return TlsFailure{TlsFailure::Kind::kUntrusted, "the host sent no certificate."};
  }
  const Certificate owned(remote);
  return credentials_.Verify(remote);
}

TlsFailure SchannelSession::Failure(const std::error_code& error) const {
  if (failure_) return *failure_;
  return {TlsFailure::Kind::kHandshake, MessageForDisplay(error.message())};
}

std::optional<std::string> SchannelSession::OutdatedProtocol() const {
  auto context = const_cast<CtxtHandle*>(&context_);
  SecPkgContext_ConnectionInfo connection{};
  if (QueryContextAttributesW(context, SECPKG_ATTR_CONNECTION_INFO, &connection) != SEC_E_OK) {
    return "a protocol Schannel does not name";
  }
  if (connection.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) return std::nullopt;
  if (connection.dwProtocol & SP_PROT_TLS1_1_CLIENT) return "TLSv1.1";
  if (connection.dwProtocol & SP_PROT_TLS1_0_CLIENT) return "TLSv1";
  if (connection.dwProtocol & SP_PROT_SSL3_CLIENT) return "SSLv3";
  return "a protocol older than TLS 1.2";
}

std::string SchannelSession::Description() const {
  auto context = const_cast<CtxtHandle*>(&context_);
  SecPkgContext_ConnectionInfo connection{};
  std::string version = "TLS";
  if (QueryContextAttributesW(context, SECPKG_ATTR_CONNECTION_INFO, &connection) == SEC_E_OK) {
    if (connection.dwProtocol & SP_PROT_TLS1_3_CLIENT) version = "TLSv1.3";
    if (connection.dwProtocol & SP_PROT_TLS1_2_CLIENT) version = "TLSv1.2";
  }
  SecPkgContext_CipherInfo cipher{};
  if (QueryContextAttributesW(context, SECPKG_ATTR_CIPHER_INFO, &cipher) == SEC_E_OK &&
      cipher.szCipherSuite[0]) {
    return version + ", cipher " + Narrow(cipher.szCipherSuite);
  }
  return version;
}

void SchannelSession::AsyncReadSome(asio::mutable_buffer buffer, TransferHandler handler) {
  ReadStep(buffer, 0, false, std::move(handler));
}

std::size_t SchannelSession::TakePlain(asio::mutable_buffer buffer) {
  const std::size_t count = std::min(buffer.size(), plain_.size() - plain_start_);
  std::memcpy(buffer.data(), plain_.data() + plain_start_, count);
  plain_start_ += count;
  if (plain_start_ == plain_.size()) {
    plain_.clear();
    plain_start_ = 0;
  }
  return count;
}

void SchannelSession::Complete(const TransferHandler& handler, std::error_code error,
                               std::size_t count, bool in_handler) {
  if (in_handler) return handler(error, count);
  Post([handler, error, count] { handler(error, count); });
}

// Fills the reader's buffer with every record already received, so that one
// wait moves as much as one read from the socket brought; it waits for more
// only while nothing has been delivered. A failure after some data waits for
// the next read, which meets it again.
void SchannelSession::ReadStep(asio::mutable_buffer buffer, std::size_t delivered, bool in_handler,
                               TransferHandler handler) {
  for (;;) {
    if (plain_start_ < plain_.size()) delivered += TakePlain(buffer + delivered);
    if (delivered == buffer.size()) return Complete(handler, {}, delivered, in_handler);
    if (closed_by_host_) {
      if (delivered > 0) return Complete(handler, {}, delivered, in_handler);
      return Complete(handler, asio::error::eof, 0, in_handler);
    }
    SECURITY_STATUS status = SEC_E_INCOMPLETE_MESSAGE;
    SecBuffer buffers[4] = {
        {static_cast<unsigned long>(incoming_size_), SECBUFFER_DATA, incoming_.data()},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    const bool alert = incoming_size_ > 0 && incoming_[0] == kAlertRecord;
    if (incoming_size_ > 0) status = DecryptMessage(&context_, &desc, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (delivered > 0) return Complete(handler, {}, delivered, in_handler);
      return ReceiveMore([this, buffer, handler](std::error_code error) {
        // The socket ended before the host's close_notify.
        if (error == asio::error::eof) truncated_ = true;
        if (error) return handler(error, 0);
        ReadStep(buffer, 0, true, handler);
      });
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE && status != SEC_I_CONTEXT_EXPIRED) {
      if (delivered > 0) return Complete(handler, {}, delivered, in_handler);
      return Complete(handler, StatusError(status), 0, in_handler);
    }
    const SecBuffer* extra = nullptr;
    bool empty = true;
    for (const SecBuffer& part : buffers) {
      if (part.BufferType == SECBUFFER_DATA && part.cbBuffer > 0) {
        empty = false;
        const auto* data = static_cast<const unsigned char*>(part.pvBuffer);
        const std::size_t direct = std::min<std::size_t>(part.cbBuffer, buffer.size() - delivered);
        std::memcpy(static_cast<unsigned char*>(buffer.data()) + delivered, data, direct);
        delivered += direct;
        plain_.assign(data + direct, data + part.cbBuffer);
        plain_start_ = 0;
      }
      if (part.BufferType == SECBUFFER_EXTRA && part.cbBuffer > 0) extra = &part;
    }
    if (extra) {
      KeepExtra(*extra);
    } else {
      incoming_size_ = 0;
    }
    // The host's close_notify. Wine's Schannel reports it as an alert record
    // that decrypts to nothing, the only alert that is no error.
    if (status == SEC_I_CONTEXT_EXPIRED || (status == SEC_E_OK && alert && empty)) {
      closed_by_host_ = true;
    }
    if (status == SEC_I_RENEGOTIATE) {
      // The host's handshake messages after the handshake (TLS 1.3's session
      // tickets and key updates) go to InitializeSecurityContext; a
      // renegotiation may bring another certificate, which is verified again.
      return Negotiate([this, buffer, delivered, handler](std::error_code error) {
        if (error) return handler(error, delivered);
        failure_ = VerifyHost();
        if (failure_) return handler(StatusError(SEC_E_CERT_UNKNOWN), delivered);
        ReadStep(buffer, delivered, true, handler);
      });
    }
  }
}

void SchannelSession::AsyncWrite(asio::const_buffer buffer, TransferHandler handler) {
  WriteStep(buffer, 0, false, std::move(handler));
}

// Encrypts up to kRecordsPerWrite records into one write to the socket.
void SchannelSession::WriteStep(asio::const_buffer rest, std::size_t written, bool in_handler,
                                TransferHandler handler) {
  if (rest.size() == 0) return Complete(handler, {}, written, in_handler);
  const std::size_t record_limit = sizes_.cbHeader + sizes_.cbMaximumMessage + sizes_.cbTrailer;
  outgoing_.resize(record_limit * kRecordsPerWrite);
  std::size_t size = 0;
  std::size_t taken = 0;
  for (std::size_t record = 0; record < kRecordsPerWrite && taken < rest.size(); ++record) {
    const std::size_t count = std::min<std::size_t>(rest.size() - taken, sizes_.cbMaximumMessage);
    unsigned char* out = outgoing_.data() + size;
    std::memcpy(out + sizes_.cbHeader, static_cast<const unsigned char*>(rest.data()) + taken,
                count);
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, out},
        {static_cast<unsigned long>(count), SECBUFFER_DATA, out + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, out + sizes_.cbHeader + count},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = EncryptMessage(&context_, 0, &desc, 0);
    if (status != SEC_E_OK) return Complete(handler, StatusError(status), written, in_handler);
    size += buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    taken += count;
  }
  asio::async_write(socket_, asio::buffer(outgoing_.data(), size),
                    [this, rest, taken, written, handler](std::error_code error, std::size_t) {
                      if (error) return handler(error, written);
                      WriteStep(rest + taken, written + taken, true, handler);
                    });
}

void SchannelSession::AsyncShutdown(Handler handler) {
  DWORD type = SCHANNEL_SHUTDOWN;
  SecBuffer control = {sizeof type, SECBUFFER_TOKEN, &type};
  SecBufferDesc control_desc{SECBUFFER_VERSION, 1, &control};
  SECURITY_STATUS status = ApplyControlToken(&context_, &control_desc);
  if (status != SEC_E_OK) return Post([handler, status] { handler(StatusError(status)); });
  SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
  SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out};
  ULONG attributes = 0;
  status = InitializeSecurityContextW(credentials_.Handle(), &context_, credentials_.Target(),
                                      kContextFlags, 0, 0, nullptr, 0, &context_, &out_desc,
                                      &attributes, nullptr);
  const ContextBuffer owned(out[0].pvBuffer);
  if (FAILED(status)) return Post([handler, status] { handler(StatusError(status)); });
  // The close_notify alert.
  SendToken(
      std::string(static_cast<const char*>(out[0].pvBuffer), out[0].pvBuffer ? out[0].cbBuffer : 0),
      handler);
}

}  // namespace

std::unique_ptr<TlsCredentials> TlsCredentials::Create(const std::string& host,
                                                       std::string_view ca_pem,
                                                       const std::string& ca_file) {
  return std::make_unique<SchannelCredentials>(host, ca_pem, ca_file);
}

}  // namespace velmora

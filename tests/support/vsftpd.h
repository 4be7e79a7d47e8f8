// Debian's vsftpd (/usr/sbin/vsftpd) running for one test on a free loopback
// port (127.0.0.1, or ::1 for IPv6), serving a temporary folder to anonymous
// users for downloads and uploads, with active mode (PORT, EPRT) and passive
// mode (PASV, EPSV) allowed, and explicit TLS when given a certificate (data
// connections must then reuse the control connection's TLS session,
// vsftpd's default). The host path LIB/FILE.MEMBER is the file "FILE.MEMBER"
// in the folder "LIB" under Root(). POSIX only, like process.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

struct VsftpdTls {
  std::string certificate;  // PEM files
  std::string key;
};

class Vsftpd {
 public:
  // The login it accepts; "USER anonymous" is answered 230 without PASS.
  static constexpr const char* kUser = "anonymous";

  enum class Family { kIpv4, kIpv6 };

  explicit Vsftpd(std::optional<VsftpdTls> tls = std::nullopt, Family family = Family::kIpv4);
  Vsftpd(const Vsftpd&) = delete;
  Vsftpd& operator=(const Vsftpd&) = delete;

  std::uint16_t Port() const { return port_; }
  // "127.0.0.1:PORT", or "[::1]:PORT" for IPv6: the host field's forms.
  std::string Address() const;
  // The served folder with a trailing separator.
  const std::string& Root() const { return root_; }
  // vsftpd's log of the FTP dialogue, for diagnostics.
  std::string Log() const;

 private:
  bool Start();

  std::optional<VsftpdTls> tls_;
  Family family_;
  TempDir files_;
  std::string root_;
  std::optional<ChildProcess> process_;
  std::uint16_t port_ = 0;
};

}  // namespace velmora::testing

// Runs vsftpd in the foreground as the launching user with a configuration
// written for the test. vsftpd cannot listen on port 0 and report the port,
// so the port is one the system just handed out and released. Another test
// may be handed the same port at the same moment; the greeting carries a
// token of this start so that only our own server counts as started, and a
// start that lost the port is retried on a new one.
#include "tests/support/vsftpd.h"

#include <asio/ip/address_v4.hpp>
#include <asio/ip/address_v6.hpp>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/support/bounded_io.h"

namespace velmora::testing {

namespace {

constexpr int kStartAttempts = 3;

asio::ip::address Loopback(Vsftpd::Family family) {
  if (family == Vsftpd::Family::kIpv6) return asio::ip::address_v6::loopback();
  return asio::ip::address_v4::loopback();
}

std::uint16_t FreeLoopbackPort(Vsftpd::Family family) {
  asio::io_context io;
  asio::ip::tcp::acceptor probe(io, {Loopback(family), 0});
  return probe.local_endpoint().port();
}

// vsftpd has one listener: IPv4 (listen) or IPv6 (listen_ipv6).
std::string ListenConfig(Vsftpd::Family family) {
  if (family == Vsftpd::Family::kIpv6) {
    return "listen=NO\n"
           "listen_ipv6=YES\n"
           "listen_address6=::1\n";
  }
  return "listen=YES\n"
         "listen_address=127.0.0.1\n";
}

std::string TlsConfig(const std::optional<VsftpdTls>& tls) {
  if (!tls) return "";
  return "ssl_enable=YES\n"
         "allow_anon_ssl=YES\n"
         "force_anon_logins_ssl=YES\n"
         "force_anon_data_ssl=YES\n"
         "ssl_ciphers=HIGH\n"
         "rsa_cert_file=" +
         tls->certificate + "\nrsa_private_key_file=" + tls->key + "\n";
}

std::string Config(Vsftpd::Family family, std::uint16_t port, const std::string& root,
                   const std::string& log, const std::string& banner) {
  return ListenConfig(family) + "listen_port=" + std::to_string(port) +
         "\n"
         "background=NO\n"
         "run_as_launching_user=YES\n"
         "seccomp_sandbox=NO\n"
         "anonymous_enable=YES\n"
         "no_anon_password=YES\n"
         "anon_root=" +
         root +
         "\n"
         "local_enable=NO\n"
         "write_enable=YES\n"
         "anon_upload_enable=YES\n"
         "anon_other_write_enable=YES\n"
         "anon_mkdir_write_enable=YES\n"
         "anon_umask=022\n"
         "port_enable=YES\n"
         "pasv_enable=YES\n"
         "connect_from_port_20=NO\n"
         "ascii_upload_enable=YES\n"
         "ascii_download_enable=YES\n"
         "max_clients=0\n"
         "max_per_ip=0\n"
         "xferlog_enable=YES\n"
         "xferlog_std_format=NO\n"
         "log_ftp_protocol=YES\n"
         "vsftpd_log_file=" +
         log +
         "\n"
         "dual_log_enable=NO\n"
         "syslog_enable=NO\n"
         "ftpd_banner=" +
         banner + "\n";
}

}  // namespace

Vsftpd::Vsftpd(std::optional<VsftpdTls> tls, Family family)
    : tls_(std::move(tls)), family_(family), root_(files_.Path() + "root/") {
  std::filesystem::create_directories(root_);
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (Start()) return;
  }
  std::string output;
  for (const char* name : {"stdout", "stderr"}) {
    if (files_.Exists(name)) output += files_.Read(name);
  }
  throw std::runtime_error("vsftpd did not start:\n" + output);
}

bool Vsftpd::Start() {
  process_.reset();
  port_ = FreeLoopbackPort(family_);
  const std::string config = files_.Path() + "vsftpd.conf";
  std::random_device random;
  const std::string banner =
      "velmora test server " + std::to_string(random()) + "-" + std::to_string(random());
  WriteFileBytes(config, Config(family_, port_, root_, files_.Path() + "vsftpd.log", banner) +
                             TlsConfig(tls_));
  process_.emplace("/usr/sbin/vsftpd", std::vector<std::string>{config}, files_.Path() + "stdout",
                   files_.Path() + "stderr");

  BoundedIo io;
  const asio::ip::tcp::endpoint server(Loopback(family_), port_);
  const auto deadline = io.Deadline();
  while (BoundedIo::Clock::now() < deadline && process_->Running()) {
    asio::ip::tcp::socket probe(io.Context());
    try {
      io.Connect(probe, server, "connecting to vsftpd", deadline);
      std::string greeting;
      while (!greeting.ends_with("\r\n")) {
        if (!io.ReadSome(probe, greeting, "reading the greeting of vsftpd", deadline)) break;
      }
      return greeting == "220 " + banner + "\r\n";
    } catch (const std::system_error&) {
      io.Sleep(std::chrono::milliseconds(20));  // not listening yet
    } catch (const WaitFailed&) {
      return false;  // a server that is not ours
    }
  }
  return false;
}

std::string Vsftpd::Address() const {
  if (family_ == Family::kIpv6) return "[::1]:" + std::to_string(port_);
  return "127.0.0.1:" + std::to_string(port_);
}

std::string Vsftpd::Log() const {
  return files_.Exists("vsftpd.log") ? files_.Read("vsftpd.log") : std::string();
}

}  // namespace velmora::testing

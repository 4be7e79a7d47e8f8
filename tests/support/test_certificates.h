// Certificates made for one test with the openssl command: a test CA, and a
// server certificate it signed for the loopback address, so that a client
// trusts the server only when told to trust the CA. POSIX only, like
// process.h.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace velmora::testing {

class TestCertificates {
 public:
  // The server certificate names the IP address server_address.
  explicit TestCertificates(const std::string& server_address = "127.0.0.1");

  std::string CaCertificate() const { return files_.Path() + "ca.pem"; }
  std::string ServerCertificate() const { return files_.Path() + "server.pem"; }
  std::string ServerKey() const { return files_.Path() + "server.key"; }

 private:
  TempDir files_;
};

}  // namespace velmora::testing

// Runs /usr/bin/openssl: a self-signed CA, then a key and a signing request
// for the server, signed by the CA with the address as subjectAltName.
#include "tests/support/test_certificates.h"

#include <stdexcept>
#include <vector>

#include "tests/support/process.h"

namespace velmora::testing {

namespace {

void OpenSsl(const std::vector<std::string>& args) {
  const ProgramResult result = RunProgram("/usr/bin/openssl", args);
  if (result.exit_code != 0) {
    throw std::runtime_error("openssl " + args.front() + " failed:\n" + result.err);
  }
}

}  // namespace

TestCertificates::TestCertificates(const std::string& server_address) {
  const std::string dir = files_.Path();
  OpenSsl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "ca.key", "-out",
           CaCertificate(), "-days", "2", "-subj", "/CN=Velmora test CA"});
  OpenSsl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", ServerKey(), "-out",
           dir + "server.csr", "-subj", "/CN=" + server_address});
  files_.Write("server.ext", "subjectAltName=IP:" + server_address + "\n");
  OpenSsl({"x509", "-req", "-in", dir + "server.csr", "-CA", CaCertificate(), "-CAkey",
           dir + "ca.key", "-CAcreateserial", "-out", ServerCertificate(), "-days", "2", "-extfile",
           dir + "server.ext"});
}

}  // namespace velmora::testing

// A build without TLS: every session that asks for it is refused before the
// host is contacted.
#include "host/host_error.h"
#include "host/tls_session.h"

namespace velmora {

std::unique_ptr<TlsCredentials> TlsCredentials::Create(const std::string& host, std::string_view,
                                                       const std::string&) {
  throw TlsError(
      "Secure connections (TLS) are not available in this build of Velmora: clear the TLS "
      "setting to connect to host \"" +
      host + "\" without them.");
}

}  // namespace velmora

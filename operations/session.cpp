// The connect sequence of the operations.
#include "operations/session.h"

#include "text/error.h"

namespace velmora {

void ConnectSession(TAS400Connection& connection, const HostLogin& login,
                    std::optional<std::chrono::milliseconds> connect_limit,
                    const ProgressSink& progress) {
  const std::uint16_t ccsid = ParseCcsid(login.ccsid);
  if (connection.Connected()) connection.Disconnect();
  connection.Host = login.host;
  connection.Username = login.user;
  connection.Password = login.password;
  connection.Passive = login.passive;
  connection.Tls = login.tls;
  connection.CaFile = login.ca_file;
  connection.Ccsid = ccsid;
  Report(progress, {ProgressStep::kConnecting, login.host});
  connection.Connect(connect_limit);
}

void RequireConnectionCount(const HostLogin& login) {
  if (login.connections < 1 || login.connections > kMaxConnections) {
    throw Error("The number of connections must be from 1 to " + std::to_string(kMaxConnections) +
                ", not " + std::to_string(login.connections) + ".");
  }
}

}  // namespace velmora

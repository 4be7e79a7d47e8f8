// The connect sequence of the operations.
#include "operations/session.h"

namespace velmora {

void Report(const StatusSink& status, const std::string& line) {
  if (status) status(line);
}

void ConnectSession(TAS400Connection& connection, const HostLogin& login,
                    std::optional<std::chrono::milliseconds> connect_limit,
                    const StatusSink& status) {
  if (connection.Connected()) connection.Disconnect();
  connection.Host = login.host;
  connection.Username = login.user;
  connection.Password = login.password;
  connection.Passive = login.passive;
  connection.Tls = login.tls;
  connection.CaFile = login.ca_file;
  Report(status, "Connessione a " + login.host + "...");
  connection.Connect(connect_limit);
}

}  // namespace velmora

// The connect sequence of the operations.
#include "operations/session.h"

namespace velmora {

void ConnectSession(TAS400Connection& connection, const ConnectionProfile& login,
                    std::optional<std::chrono::milliseconds> connect_limit,
                    const ProgressSink& progress) {
  RequireValidProfile(login);
  if (connection.Connected()) connection.Disconnect();
  connection.Profile = login;
  Report(progress, {ProgressStep::kConnecting, login.host});
  connection.Connect(connect_limit);
}

}  // namespace velmora

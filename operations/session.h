// What every operation starts with: the host, user and password of the AS400
// tab, and the connect sequence that puts them into the connection.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "host/as400_connection.h"
#include "operations/progress.h"

namespace velmora {

struct HostLogin {
  std::string host{};
  std::string user{};
  std::string password{};
  bool passive = false;   // passive data connections (PASV) instead of active ones
  bool tls = false;       // explicit TLS (AUTH TLS) on control and data connections
  std::string ca_file{};  // PEM certificates trusted beside the system's; a full path
  std::string ccsid{};    // CCSID of the local files as given (ParseCcsid); empty: the host's
  // Get Files and Put Files: how many logged-in connections share the
  // members, 1 to kMaxConnections; 1 is the one connection of every operation.
  int connections = 1;
};

inline constexpr int kMaxConnections = 8;

// Throws Error, before anything is sent, when login.connections is not from
// 1 to kMaxConnections.
void RequireConnectionCount(const HostLogin& login);

// The limit on the TCP connection attempt of Get Files, GetData and SetData.
inline constexpr std::chrono::milliseconds kConnectLimit{1000};

// Checks the CCSID (ParseCcsid throws Error before anything is closed or
// sent), closes the connection if it is open, copies host, user, password,
// the connection mode and the CCSID into it and connects with automatic login.
void ConnectSession(TAS400Connection& connection, const HostLogin& login,
                    std::optional<std::chrono::milliseconds> connect_limit,
                    const ProgressSink& progress);

}  // namespace velmora

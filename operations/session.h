// What every operation starts with: the connect sequence that puts the
// connection profile it is given into the connection.
#pragma once

#include <chrono>
#include <optional>

#include "host/as400_connection.h"
#include "operations/progress.h"

namespace velmora {

// The limit on the TCP connection attempt of Get Files, GetData and SetData.
inline constexpr std::chrono::milliseconds kConnectLimit{1000};

// Checks the profile (RequireValidProfile throws before anything is closed
// or sent), closes the connection if it is open, puts the profile into it
// and connects with automatic login.
void ConnectSession(TAS400Connection& connection, const ConnectionProfile& login,
                    std::optional<std::chrono::milliseconds> connect_limit,
                    const ProgressSink& progress);

}  // namespace velmora

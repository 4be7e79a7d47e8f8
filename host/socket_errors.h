// Turns system socket errors into the messages the user sees, numbered as the
// Windows socket errors on every platform.
#pragma once

#include <string>
#include <system_error>

namespace velmora {

// The Windows socket error number for a system error, the error's own value
// when it has none.
int SocketErrorNumber(const std::error_code& error);

// The text of the SocketError for a system error, after its number line.
std::string SocketErrorText(const std::error_code& error);

// Throws SocketError, or ConnectionClosedError for an orderly close by the host.
[[noreturn]] void ThrowSocketError(const std::error_code& error);

}  // namespace velmora

// What velmora-cli writes on standard output, checked: output that goes
// nowhere (a full disk, a closed pipe) is a failure, never a success.
#pragma once

#include <string_view>

namespace velmora {

// Writes text and flushes it. Throws Error "Cannot write to standard output.
// <system text>" when either fails.
void WriteToStandardOutput(std::string_view text);

}  // namespace velmora

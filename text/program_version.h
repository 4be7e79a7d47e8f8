// The program's version, one for the window and velmora-cli: the project's
// version in CMakeLists.txt, which the build passes in.
#pragma once

#include <string_view>

namespace velmora {

// "0.1.0".
std::string_view ProgramVersion();

}  // namespace velmora

// The version the build gives as VELMORA_VERSION.
#include "text/program_version.h"

namespace velmora {

std::string_view ProgramVersion() {
  return VELMORA_VERSION;
}

}  // namespace velmora

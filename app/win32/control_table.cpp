// Look-ups in the control table.
#include "app/win32/control_table.h"

#include <algorithm>

namespace velmora::win32 {

const ControlSpec* FindControl(std::string_view name) {
  const auto* found = std::find_if(kControls.begin(), kControls.end(),
                                   [&](const ControlSpec& spec) { return spec.name == name; });
  return found == kControls.end() ? nullptr : found;
}

const ControlSpec* FindControl(int id) {
  const auto* found = std::find_if(kControls.begin(), kControls.end(),
                                   [&](const ControlSpec& spec) { return spec.id == id; });
  return found == kControls.end() ? nullptr : found;
}

}  // namespace velmora::win32

// Wine is recognised by the function that its ntdll.dll exports and Windows'
// does not.
#include "tests/support/wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora::testing {

bool RunningUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace velmora::testing

// Checked writes to standard output.
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "text/error.h"

namespace velmora {

void WriteToStandardOutput(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0) return;
  const int error = errno;
  std::clearerr(stdout);
  // The C library's errno, on Windows too: its own words for it.
  throw Error("Cannot write to standard output. " + std::generic_category().message(error));
}

}  // namespace velmora

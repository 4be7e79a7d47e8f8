// What stops velmora-cli from outside, turned into a cancel of the run
// under way, as Esc is in the window: SIGINT, SIGTERM and SIGHUP, and on
// Windows Ctrl+C, Ctrl+Break and the console's closing. The operation then
// ends as a cancel does: a download at once, an upload once the member being
// sent is whole; temporary files are removed and the host sessions closed on
// the way out.
#pragma once

#include <string>

#include "operations/run.h"

namespace velmora {

// While it lives, the interruptions cancel run; they are the system's again
// once it is gone. One at a time.
class Interruption {
 public:
  explicit Interruption(Run& run);
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // Whether one has come.
  bool Came() const;
  // "SIGTERM", "Ctrl+C".
  std::string Name() const;
  // 128 + the signal's number (130 for SIGINT, 143 for SIGTERM, 129 for
  // SIGHUP; on Windows 130 for Ctrl+C and the console's closing, 149 for
  // Ctrl+Break).
  int ExitStatus() const;
};

}  // namespace velmora

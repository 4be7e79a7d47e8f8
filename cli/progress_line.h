// The progress lines velmora-cli prints on standard error while an
// operation runs.
#pragma once

#include <string>

#include "operations/progress.h"

namespace velmora {

// "Connecting to HOST...", "Fetching MEMBER (n/total)...", "Sending
// LIB/FILE.FILE..." and the like; nothing for a local file written.
std::string ProgressLine(const Progress& progress);

// Prints ProgressLine(progress), when there is one, on standard error.
void PrintProgress(const Progress& progress);

}  // namespace velmora

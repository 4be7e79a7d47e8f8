// The progress lines velmora-cli prints on standard error while an
// operation runs.
#pragma once

#include <string>

#include "operations/progress.h"

namespace velmora {

// "Connecting to HOST...", "Fetching MEMBER (n/total)...", "Sending
// LIB/FILE.FILE..." and the like.
std::string ProgressLine(const Progress& progress);

// Prints ProgressLine(progress) on standard error.
void PrintProgress(const Progress& progress);

}  // namespace velmora

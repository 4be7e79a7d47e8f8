// The progress lines velmora-cli prints on standard error while an
// operation runs.
#pragma once

#include <string>

#include "operations/progress.h"

namespace velmora {

// "Connecting to HOST...", "Fetching MEMBER (n/total)...", "Sending
// LIB/FILE.FILE... 12.4 MB" and the like; nothing for a local file written.
std::string ProgressLine(const Progress& progress);

// Prints ProgressLine(progress), when there is one, on standard error, one
// line per event: the operations send the bytes of a transfer at most four
// times a second, so a log of a long transfer grows by a few lines a second
// at most.
void PrintProgress(const Progress& progress);

}  // namespace velmora

// Wording of the progress lines.
#include "cli/progress_line.h"

#include "cli/command.h"

namespace velmora {
std::string ProgressLine(const Progress& progress) {
  switch (progress.step) {
    case ProgressStep::kConnecting:
      return "Connecting to " + progress.subject + "...";
    case ProgressStep::kDescribing:
      return "Reading the member descriptions of " + progress.subject + "...";
    case ProgressStep::kReceiving:
      return "Fetching " + progress.subject + PlaceInList(progress) + "...";
    case ProgressStep::kSending:
      return "Sending " + progress.subject + PlaceInList(progress) + "...";
    case ProgressStep::kWritten:
      // The summary at the end names the files; a line per file would bury
      // the progress of a long list.
      return {};
  }
  return {};
}

void PrintProgress(const Progress& progress) {
  const std::string line = ProgressLine(progress);
  if (!line.empty()) PrintLine(line);
}

}  // namespace velmora

// Wording of the progress lines.
#include "cli/progress_line.h"

#include "cli/command.h"
#include "text/text_rules.h"

namespace velmora {
std::string ProgressLine(const Progress& progress) {
  switch (progress.step) {
    case ProgressStep::kConnecting:
      return "Connecting to " + progress.subject + "...";
    case ProgressStep::kDescribing:
      return "Reading the member descriptions of " + progress.subject + "...";
    case ProgressStep::kReceiving:
      return "Fetching " + progress.subject + PlaceInList(progress) + "..." + BytesMoved(progress);
    case ProgressStep::kSending:
      return "Sending " + progress.subject + PlaceInList(progress) + "..." + BytesMoved(progress);
    case ProgressStep::kReportUnavailable:
      return "Warning: member descriptions not available: " + WithVisibleControls(progress.subject);
    case ProgressStep::kNotInReport:
      return "Warning: " + progress.subject +
             " is not in the member report: saved without source type or description";
    case ProgressStep::kLongLines:
      return "Warning: " + progress.subject + " has " + std::to_string(progress.count) +
             (progress.count == 1 ? " line" : " lines") +
             " longer than 100 characters; the host cuts them";
    case ProgressStep::kSubstituted:
      return "Warning: " + progress.subject + " has " + std::to_string(progress.count) +
             (progress.count == 1 ? " line" : " lines") +
             " with characters the chosen CCSID cannot hold (0x1A in their place)";
    case ProgressStep::kNotUtf8:
      return "Warning: " + progress.subject + " is not valid UTF-8 (first at line " +
             std::to_string(progress.count) + "); the host puts 0x1A for what it cannot read";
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

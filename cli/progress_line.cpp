// Wording of the progress lines.
#include "cli/progress_line.h"

#include "cli/command.h"
#include "operations/put_files.h"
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
    case ProgressStep::kReadingLayout:
      return "Reading the fields of " + progress.subject + "...";
    case ProgressStep::kExporting:
      return "Copying " + progress.subject + " to CSV on the host...";
    case ProgressStep::kImporting:
      return "Reading the CSV records into a copy of " + progress.subject + " on the host...";
    case ProgressStep::kLayoutUnchecked:
      return "Warning: the fields of " + progress.subject +
             " could not be checked; moving it as text as before: " +
             WithVisibleControls(progress.other);
    case ProgressStep::kReportUnavailable:
      return "Warning: member descriptions not available: " + WithVisibleControls(progress.subject);
    case ProgressStep::kNotInReport:
      return "Warning: " + progress.subject +
             " is not in the member report: saved without source type or description";
    case ProgressStep::kLongLines:
      return "Warning: " + progress.subject + " has " + std::to_string(progress.count) +
             (progress.count == 1 ? " line" : " lines") +
             " longer than 100 characters; the host cuts them";
    case ProgressStep::kFileTaken:
      return "Warning: " + progress.subject + " not fetched: its file " + progress.file +
             " would replace the file of " + progress.other + " written by this run";
    case ProgressStep::kDescriptionNotWritten:
      if (progress.other == progress.subject) {
        return "Warning: description of " + progress.subject + " not written: " + progress.file +
               " holds its source, of type TEXT";
      }
      return "Warning: description of " + progress.subject + " not written: " + progress.file +
             " is the file of " + progress.other;
    case ProgressStep::kDeviceName:
      return "Warning: " + progress.subject + " not fetched: Windows takes the file name " +
             progress.file + " for a device";
    case ProgressStep::kDottedName: {
      const std::string type = SourceTypeOf(progress.subject);
      return "Warning: " + progress.subject +
             " saved without a source type: sent back by putfiles, its file becomes member " +
             MemberNameOf(progress.subject) +
             (type.empty() ? " without a type" : " of type " + type);
    }
    case ProgressStep::kMemberNotChanged:
      return "Warning: " + progress.subject +
             " sent, but the host did not set its source type and description: " +
             WithVisibleControls(progress.other);
    case ProgressStep::kLongDescription:
      return "Warning: " + progress.subject + " has a description of " +
             std::to_string(progress.count) + " characters; the host keeps 50";
    case ProgressStep::kSubstituted:
      return "Warning: " + progress.subject + " has " + std::to_string(progress.count) +
             (progress.count == 1 ? " line" : " lines") +
             " with characters the chosen CCSID cannot hold (0x1A in their place)";
    case ProgressStep::kNotUtf8:
      return "Warning: " + progress.subject + " is not valid UTF-8 (first at line " +
             std::to_string(progress.count) + "); the host puts 0x1A for what it cannot read";
    case ProgressStep::kWorkFileNotSent:
      return "Warning: " + progress.subject + " not sent: it is a work file of Velmora";
    case ProgressStep::kDescriptionNotSent:
      return "Warning: " + progress.subject + " not sent: beside " + progress.file +
             " it is the description of member " + progress.other + ", not a source";
    case ProgressStep::kConnectionsRefused:
      return "Warning: the host accepted " + std::to_string(progress.index) + " of " +
             std::to_string(progress.count) +
             " connections: " + WithVisibleControls(progress.subject);
    case ProgressStep::kDescriptionNotWhole:
      if (progress.count == 0) {
        return "Warning: the description of " + progress.subject +
               " is not UTF-8; it is sent as its bytes";
      }
      return "Warning: the description of " + progress.subject + " holds " +
             std::to_string(progress.count) + (progress.count == 1 ? " character" : " characters") +
             " the host cannot receive in a command; it gets 0x1A for them";
    case ProgressStep::kSourceDatesUnavailable:
      return "Warning: source dates could not be read, the members are saved without them: " +
             WithVisibleControls(progress.subject);
    case ProgressStep::kCompanionDamaged:
      if (progress.count == 0) {
        return "Warning: the source dates of " + progress.subject +
               " could not be read; its lines are dated today";
      }
      return "Warning: " + std::to_string(progress.count) +
             (progress.count == 1 ? " line" : " lines") + " of the source dates of " +
             progress.subject + " could not be read; " +
             (progress.count == 1 ? "it is" : "they are") + " dated today";
    case ProgressStep::kRenumbered:
      return "Warning: " + progress.subject +
             ": no room between its sequence numbers, the member is numbered anew from 1.00 with "
             "its dates";
    case ProgressStep::kLocalEditKept:
      return "Warning: " + progress.subject + " not fetched: its local file " + progress.file +
             " changed since it was fetched (" + progress.other + "); --overwrite replaces it";
    case ProgressStep::kLocalFileKept:
      return "Warning: " + progress.subject + " not written: its local file " + progress.file +
             " has no record and differs from the host's member; --overwrite replaces it";
    case ProgressStep::kDescriptionEditKept:
      return "Warning: description of " + progress.subject + " not written: its local file " +
             progress.file + " changed since it was fetched; --overwrite replaces it";
    case ProgressStep::kDescriptionFileKept:
      return "Warning: description of " + progress.subject + " not written: its local file " +
             progress.file +
             " has no record and differs from the host's description; --overwrite replaces it";
    case ProgressStep::kHostChangeKept:
      return "Warning: " + progress.subject +
             " not sent: its member changed on the host since it was fetched (" + progress.other +
             "); --overwrite replaces it";
    case ProgressStep::kRecordNotSaved:
      return "Warning: the record " + progress.subject + " was not written: " + progress.other;
    case ProgressStep::kRecordUnusable:
      return "Warning: the record " + progress.subject +
             " is damaged or not Velmora's: taken as no record, every local file is sconosciuto";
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

// What an operation reports while it runs: the step it is waiting on, the
// member or file it is at, and how far a transfer has come. The window and
// the command line word these events for their users.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace velmora {

enum class ProgressStep {
  kConnecting,     // subject: the host as typed
  kDescribing,     // subject: LIB/FILE, whose member report is printed and fetched
  kReceiving,      // subject: the member (Get Files) or LIB/FILE.MEMBER (GetData)
  kSending,        // subject: the file name (Put Files) or LIB/FILE.MEMBER (SetData)
  kWritten,        // subject: the full path of a local file just written or replaced
  kReadingLayout,  // subject: LIB/FILE, whose fields GetData and SetData read first
  kExporting,      // subject: LIB/FILE.MEMBER, which the host copies to CSV in QTEMP
  kImporting,      // subject: LIB/FILE.MEMBER, whose CSV records the host reads into a copy
  // Warnings: the operation goes on, and the user should hear of them even
  // after the steps that follow.
  // Get Files could not have the member report, so the members are saved
  // without source type and description. subject: the host's words for what
  // failed, one line, as the host sent them (control characters not yet made
  // visible).
  kReportUnavailable,
  // Get Files found no entry for a member of the list in the member report it
  // did have; the member was saved without source type and description.
  // subject: the member as the list gives it; index and count: its place in
  // the list.
  kNotInReport,
  // Put Files is about to send a file some of whose lines are longer than
  // the 100 characters (kSourceLineLength) that a record of the source file
  // keeps: the host cuts them. subject: the file name; count: the number of
  // such lines (index stays 0: it is no place in a list).
  kLongLines,
  // Get Files does not fetch a member because one of its local files would
  // replace a file that the run writes for an earlier member of the list
  // (letter case and trailing dots aside, on Windows). subject: the member;
  // file: the file name; other: the member whose file it is.
  kFileTaken,
  // Get Files writes a member's lines but not its description, because
  // member.TEXT is already a file of the run: the source of other, or the
  // member's own when its source type is TEXT (other is then the member).
  // subject: the member; file: member.TEXT.
  kDescriptionNotWritten,
  // Get Files on Windows does not fetch a member whose file name the system
  // takes for a device (CON, NUL, COM1 and so on). subject: the member;
  // file: the file name.
  kDeviceName,
  // Get Files saves a member without a source type whose name holds a '.':
  // Put Files would send its file A.B back as member A of type B.
  // subject: the member.
  kDottedName,
  // Put Files: the host did not take the CHGPFM of a file, so its member
  // has the lines but not the source type and description. subject: the
  // file name; other: the host's words, one line, as the host sent them.
  kMemberNotChanged,
  // Put Files is about to send a file whose description is longer than the
  // 50 characters (kMaxDescription) that the host keeps. subject: the file
  // name; count: the description's length.
  kLongDescription,
  // A member arrived with lines that hold the substitution character 0x1A:
  // the host put it for characters that the transfer's CCSID cannot hold.
  // subject: the member (Get Files) or LIB/FILE.MEMBER (GetData); count: the
  // number of such lines.
  kSubstituted,
  // Under CCSID 1208, a local file about to be sent is not UTF-8: the host
  // substitutes what it cannot read. subject: the file name (Put Files) or
  // its full path (SetData); count: the number of its first such line.
  kNotUtf8,
  // Put Files does not send a file of Velmora's own: a temporary file left
  // by a run that was stopped, or anything inside a member folder's state
  // folder. subject: the full path.
  kWorkFileNotSent,
  // Put Files does not send a chosen M.TEXT beside another file of member M
  // in its folder: it is M's description, which goes with M's source, and
  // sent as a member of type TEXT it would replace M's source on the host.
  // subject: the file name; file: the source file of M beside it; other: M.
  kDescriptionNotSent,
  // Put Files under CCSID 1208 is about to send a description that the host,
  // which reads CL commands in its own ASCII CCSID, cannot receive whole:
  // characters beyond Latin-1 (the host gets 0x1A for them), or a text that
  // is not UTF-8 (sent as its bytes). subject: the file name; count: the
  // number of such characters, 0 when the text is not UTF-8.
  kDescriptionNotWhole,
  // Get Files or Put Files: the host refused some of the further
  // connections (too many from one address, say); the run went on over
  // those it accepted. subject: the host's words for the first refusal, one
  // line; index: the connections the host accepted, the first included;
  // count: the connections asked for.
  kConnectionsRefused,
  // GetData or SetData as text could not check the file's fields, which the
  // host did not give: the transfer goes on as text. subject: LIB/FILE;
  // other: the host's words, one line, as the host sent them.
  kLayoutUnchecked,
  // Get Files with source dates could not read them: the host refused
  // RUNSQL, or its catalog knows no such source file, or the file's text
  // cannot travel as text. The members are saved without them and no
  // companion is written; told once per run. subject: why, on one line, with
  // the host's words when it refused (control characters not yet made
  // visible).
  kSourceDatesUnavailable,
  // Put Files with source dates: lines of a file's companion that are not
  // dates, left out, so that their lines count as changed and are dated
  // today. subject: the file name; count: the number of such lines, 0 when
  // the companion could not be read at all.
  kCompanionDamaged,
  // Put Files with source dates found no room between the sequence numbers
  // of a file's kept lines for the new ones (or the numbers would pass
  // 9999.99): the member is numbered anew from 1.00, each line keeping its
  // date. subject: the file name.
  kRenumbered,
  // The record of what was written in a member folder cannot be read or is
  // not a record (damaged, cut short, another program's): it counts as none,
  // so every local file's state is sconosciuto. subject: the record's path.
  kRecordUnusable,
  // Get Files does not fetch a member whose local file changed since it was
  // fetched or sent: the change would be lost. subject: the member; file:
  // the local file name; other: the state, modificato in locale or
  // modificato su entrambi.
  kLocalEditKept,
  // Get Files fetched a member whose local file has no record, but the two
  // differ: the local file stays as it is. subject: the member; file: the
  // local file name.
  kLocalFileKept,
  // Get Files wrote a member but not its description: the local
  // member.TEXT changed since it was fetched or sent, and stays as it is.
  // subject: the member; file: member.TEXT.
  kDescriptionEditKept,
  // Get Files wrote a member but not its description: the local
  // member.TEXT, whose digest the record does not know, differs from the
  // host's description and stays as it is. subject: the member; file:
  // member.TEXT.
  kDescriptionFileKept,
  // Put Files does not send a file whose member changed on the host since
  // the file was fetched or sent: the host's change would be lost. subject:
  // the file name; other: the state, modificato sull'host or modificato su
  // entrambi.
  kHostChangeKept,
  // The record of what was written could not be written: the next run
  // takes the members it lacks for files without a record. subject: the
  // record's path; other: why.
  kRecordNotSaved,
};

struct Progress {
  ProgressStep step = ProgressStep::kConnecting;
  std::string subject;
  std::size_t index = 0;    // place in the list, from 1; 0 outside a list
  std::size_t count = 0;    // length of the list (kLongLines: the number of long lines)
  std::uint64_t bytes = 0;  // bytes moved so far in the transfer under way
  std::string file{};       // a local file name the event is about
  std::string other{};      // a second member, or the host's words

  bool operator==(const Progress&) const = default;
};

inline bool IsWarning(ProgressStep step) {
  switch (step) {
    case ProgressStep::kConnecting:
    case ProgressStep::kDescribing:
    case ProgressStep::kReceiving:
    case ProgressStep::kSending:
    case ProgressStep::kWritten:
    case ProgressStep::kReadingLayout:
    case ProgressStep::kExporting:
    case ProgressStep::kImporting:
      return false;
    case ProgressStep::kReportUnavailable:
    case ProgressStep::kNotInReport:
    case ProgressStep::kLongLines:
    case ProgressStep::kFileTaken:
    case ProgressStep::kDescriptionNotWritten:
    case ProgressStep::kDeviceName:
    case ProgressStep::kDottedName:
    case ProgressStep::kMemberNotChanged:
    case ProgressStep::kLongDescription:
    case ProgressStep::kSubstituted:
    case ProgressStep::kNotUtf8:
    case ProgressStep::kWorkFileNotSent:
    case ProgressStep::kDescriptionNotSent:
    case ProgressStep::kDescriptionNotWhole:
    case ProgressStep::kConnectionsRefused:
    case ProgressStep::kLayoutUnchecked:
    case ProgressStep::kSourceDatesUnavailable:
    case ProgressStep::kCompanionDamaged:
    case ProgressStep::kRenumbered:
    case ProgressStep::kRecordUnusable:
    case ProgressStep::kLocalEditKept:
    case ProgressStep::kLocalFileKept:
    case ProgressStep::kDescriptionEditKept:
    case ProgressStep::kDescriptionFileKept:
    case ProgressStep::kHostChangeKept:
    case ProgressStep::kRecordNotSaved:
      return true;
  }
  return true;
}

using ProgressSink = std::function<void(const Progress&)>;

// " (n/total)" for a step in a list, nothing outside one.
inline std::string PlaceInList(const Progress& progress) {
  if (progress.count == 0) return {};
  return " (" + std::to_string(progress.index) + "/" + std::to_string(progress.count) + ")";
}

inline void Report(const ProgressSink& progress, const Progress& event) {
  if (progress) progress(event);
}

// A byte count as a status shows it: "850 bytes", "12.4 KB", "12.4 MB",
// "2.1 GB" (decimal units, one decimal).
inline std::string ByteCount(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  const char* unit = bytes < 1000000 ? "KB" : bytes < 1000000000 ? "MB" : "GB";
  const double scale = bytes < 1000000 ? 1e3 : bytes < 1000000000 ? 1e6 : 1e9;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / scale, unit);
  return text;
}

// " 12.4 MB" once a transfer has moved bytes, nothing before.
inline std::string BytesMoved(const Progress& progress) {
  if (progress.bytes == 0) return {};
  // Appended rather than " " + ..., which trips a false -Wrestrict in
  // GCC 12's optimised builds.
  std::string text(1, ' ');
  text += ByteCount(progress.bytes);
  return text;
}

// The events of one transfer: the step as it starts (bytes 0), then the bytes
// moved so far at most once per kInterval, so that a status line or a log is
// refreshed a few times a second however fast the bytes come.
class TransferProgress {
 public:
  static constexpr std::chrono::milliseconds kInterval{250};

  TransferProgress(const ProgressSink& sink, Progress event)
      : sink_(sink), event_(std::move(event)), last_(std::chrono::steady_clock::now()) {
    Report(sink_, event_);
  }

  void Moved(std::size_t bytes) {
    event_.bytes += bytes;
    if (!sink_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval) return;
    last_ = now;
    sink_(event_);
  }

  std::uint64_t Bytes() const { return event_.bytes; }

 private:
  const ProgressSink& sink_;
  Progress event_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace velmora

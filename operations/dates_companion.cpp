// Companion files of source dates.
#include "operations/dates_companion.h"

#include "text/error.h"
#include "text/line_stream.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// What goes to the file at a time.
constexpr std::size_t kWritePiece = 256 * 1024;

// The state folder sits beside the source file: its folder part followed by kStateFolder.
std::string StateFolder(std::string_view source_path) {
  std::string folder(FolderPart(source_path));
  folder.append(kStateFolder);
  return folder;
}

}  // namespace

// The result is the state folder, a separator, the dates folder, a separator and the source's file
// name.
std::string CompanionPath(std::string_view source_path) {
  std::string path = StateFolder(source_path);
  path += kPathSeparator;
  path.append(kDatesFolder);
  path += kPathSeparator;
  path.append(FileNameOf(source_path));
  return path;
}

void CreateCompanionFolders(std::string_view source_path) {
  const std::string state = StateFolder(source_path);
  // The state folder is made first, since the dates folder lives inside it.
  CreateFolder(state);
  std::string dates = state;
  dates += kPathSeparator;
  dates.append(kDatesFolder);
  CreateFolder(dates);
}

Companion ParseCompanion(MemoryStream&& bytes) {
  Companion companion;
  companion.lines.SetText(std::move(bytes));
  for (int i = 0; i < companion.lines.Count(); ++i) {
    const std::string_view line = companion.lines.Get(i);
    // A line shorter than 12 bytes yields a shorter prefix for ParseStamp. A line that fails is
    // counted and skipped, which keeps texts and stamps parallel.
    const std::optional<SourceStamp> stamp = ParseStamp(line.substr(0, kStampDigits));
    if (!stamp) {
      ++companion.damaged;
      continue;
    }
    companion.stamps.push_back(*stamp);
    companion.texts.push_back(line.substr(kStampDigits));
  }
  return companion;
}

// Returns nothing when the file is missing. A file over kMaxCompanion, or one that raises
// FileError, gives a Companion marked unreadable with no lines.
std::optional<Companion> ReadCompanion(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  try {
    std::optional<MemoryStream> bytes = ReadWholeFileUpTo(path, kMaxCompanion);
    if (bytes) return ParseCompanion(std::move(*bytes));
  } catch (const FileError&) {
  }
  Companion unreadable;
  unreadable.unreadable = true;
  return unreadable;
}

CompanionWriter::CompanionWriter(const std::string& path) : file_(path) {
  buffer_.reserve(kWritePiece);
}

// Lines collect in buffer_ and go to the file once 256 KiB have gathered.
void CompanionWriter::Add(SourceStamp stamp, std::string_view text) {
  buffer_ += StampText(stamp);
  buffer_.append(text);
  buffer_.append(kCrLf);
  if (buffer_.size() >= kWritePiece) Flush();
}

// What is still buffered is written before the file is committed.
void CompanionWriter::Commit() {
  Flush();
  file_.Commit();
}

void CompanionWriter::Flush() {
  if (!buffer_.empty()) file_.Write(buffer_);
  buffer_.clear();
}

}  // namespace velmora

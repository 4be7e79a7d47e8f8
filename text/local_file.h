// Local files and folders as the operations use them: whole-file reads,
// reads in pieces, exclusive writes, files replaced by renaming a complete
// temporary file over them, one-level folder creation, the regular files of a
// folder and the work folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_blocks.h"

namespace velmora {

// Reads the whole file; other programs may read it meanwhile but not write it.
// Throws FileError "Cannot open file "<path>". <system text>", and
// "Cannot open file "<path>". Not a regular file." for anything but a
// regular file or a folder (a FIFO, a device, a console), which would block
// or never end; it is not read.
MemoryStream ReadWholeFile(const std::string& path);

// The same, but nothing when the file holds more than max_size bytes; no more
// than max_size + 1 bytes are ever read.
std::optional<MemoryStream> ReadWholeFileUpTo(const std::string& path, std::size_t max_size);

// A file created or truncated for writing, held exclusively until closed.
// The constructor throws FileError "Cannot create file "<path>". <system
// text>"; Write and Close throw FileError "Stream write error".
class FileWriter {
 public:
  explicit FileWriter(const std::string& path);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void Write(std::string_view bytes);
  void Close();

 private:
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
};

// A regular file opened for reading in pieces; other programs may read it
// meanwhile but not write it. The constructor and Read throw FileError
// "Cannot open file "<path>". <system text>", and the constructor "Cannot
// open file "<path>". Not a regular file." for a FIFO, a device or a socket,
// which could block the reader or never end.
class FileReader {
 public:
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Fills the start of buffer and returns the count of bytes; 0 at the end.
  std::size_t Read(std::span<char> buffer);

 private:
  std::string path_;
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
};

// A new content for path, written to a temporary file in the same folder and
// renamed over path by Commit, so that path holds either all of its old bytes
// or all of the new ones. Destroyed without Commit (any failure, any
// exception) it removes the temporary file and leaves path untouched. As a
// FileWriter would, it refuses a target that another program holds open or
// that is read-only. The constructor and Commit throw FileError "Cannot
// create file "<path>". <system text>"; Write and Commit throw FileError
// "Stream write error".
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  void CloseTemporary();

  std::string path_;
  std::string temporary_;
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
};

bool FileExists(const std::string& path);

// The folder inside a member folder that holds what Velmora knows of it
// (what it wrote, the members' line dates): never a source.
inline constexpr std::string_view kStateFolder = ".velmora";

// Whether path is one of Velmora's own files rather than the user's: the
// temporary file of a replacement (NAME.~PROCESS-COUNT.tmp, left behind by a
// run that was killed) or anything inside a state folder.
bool IsVelmoraWorkFile(std::string_view path);

// What tells that a local file changed without reading it: its size and
// its modification time, in the system's own units.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};
// Throws FileError "Cannot open file "<path>". <system text>" when the file
// cannot be examined.
FileStamp StampOf(const std::string& path);

// Creates one folder level; an existing folder or a failure is not reported.
void CreateFolder(const std::string& path);

// The names of the regular files in folder (links followed; folders and
// devices left out), in byte order; none for a missing folder. Throws
// FileError "Cannot open folder "<folder>". <system text>" when it cannot be
// read.
std::vector<std::string> RegularFileNames(const std::string& folder);

// The folder of the running executable with its trailing separator.
std::string ExecutableFolder();

// folder with a trailing path separator, added when it has none.
std::string WithTrailingSeparator(std::string folder);

// The system's description of an error number, without its final period or
// line break.
std::string SystemErrorText(std::uint32_t error);

}  // namespace velmora

// Local file access: Windows file API with its sharing modes on Windows, POSIX
// descriptors elsewhere.
#include "text/local_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "text/error.h"
#include "text/text_rules.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#endif

namespace velmora {
namespace {

constexpr std::string_view kWriteError = "Stream write error";

std::uint32_t LastSystemError() {
#ifdef _WIN32
  return GetLastError();
#else
  return static_cast<std::uint32_t>(errno);
#endif
}

std::string WithoutFinalPeriod(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

[[noreturn]] void ThrowFileError(std::string_view what, const std::string& path,
                                 std::uint32_t error) {
  throw FileError(std::string(what) + " \"" + path + "\". " + SystemErrorText(error));
}

[[noreturn]] void ThrowNotRegular(const std::string& path) {
  throw FileError("Cannot open file \"" + path + "\". Not a regular file.");
}

// How many taken names a new temporary file tries before it gives up.
constexpr unsigned kTemporaryNameAttempts = 100;

// A name beside path that no other writer of this process or another one
// picks: the process number and a count.
std::string TemporaryName(const std::string& path, unsigned long process) {
  static std::atomic<unsigned> count{0};
  return path + ".~" + std::to_string(process) + "-" + std::to_string(++count) + ".tmp";
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool IsVelmoraWorkFile(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of("/\\", start);
    if (path.substr(start, end - start) == kStateFolder) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The name TemporaryName gives: ".~" + process + "-" + count + ".tmp".
  const std::string_view name = path.substr(start);
  constexpr std::string_view kEnd = ".tmp";
  const std::size_t mark = name.rfind(".~");
  if (!name.ends_with(kEnd) || mark == std::string_view::npos) return false;
  const std::string_view numbers = name.substr(mark + 2, name.size() - mark - 2 - kEnd.size());
  const std::size_t dash = numbers.find('-');
  return dash != std::string_view::npos && AllDigits(numbers.substr(0, dash)) &&
         AllDigits(numbers.substr(dash + 1));
}

std::string SystemErrorText(std::uint32_t error) {
#ifdef _WIN32
  char buffer[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, buffer, sizeof buffer, nullptr);
  return WithoutFinalPeriod(std::string(buffer, length));
#else
  return WithoutFinalPeriod(std::strerror(static_cast<int>(error)));
#endif
}

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || kPathSeparators.find(folder.back()) == std::string_view::npos) {
    folder += kPathSeparator;
  }
  return folder;
}

#ifdef _WIN32

std::optional<MemoryStream> ReadWholeFileUpTo(const std::string& path, std::size_t max_size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowFileError("Cannot open file", path, LastSystemError());
  // A console, a pipe or a device would be read for as long as it gives bytes.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    ThrowNotRegular(path);
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  if (static_cast<std::uint64_t>(size.QuadPart) > max_size) {
    CloseHandle(file);
    return std::nullopt;
  }
  // One block of the file's size, plus a byte so that the read which finds
  // the end of the file needs no new block.
  MemoryStream stream(static_cast<std::size_t>(size.QuadPart) + 1);
  for (;;) {
    std::span<char> space = stream.FreeSpace();
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(space.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, space.data(), wanted, &got, nullptr)) {
      DWORD error = GetLastError();
      CloseHandle(file);
      ThrowFileError("Cannot open file", path, error);
    }
    if (got == 0) break;
    stream.Commit(got);
    // A file that grows while it is read.
    if (stream.Size() > max_size) {
      CloseHandle(file);
      return std::nullopt;
    }
  }
  CloseHandle(file);
  return stream;
}

namespace {

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), wanted, &written, nullptr) || written == 0) {
      throw FileError(std::string(kWriteError));
    }
    bytes.remove_prefix(written);
  }
}

// Raises what creating path over an existing file would raise today: a file
// that another program holds open (even one that shares its deletion, which
// a rename alone would not notice) or a read-only one is not replaced.
void CheckReplaceable(const std::string& path) {
  HANDLE target = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target != INVALID_HANDLE_VALUE) {
    CloseHandle(target);
    return;
  }
  DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) ThrowFileError("Cannot create file", path, error);
}

}  // namespace

FileReader::FileReader(const std::string& path) : path_(path) {
  handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) ThrowFileError("Cannot open file", path, LastSystemError());
  if (GetFileType(handle_) != FILE_TYPE_DISK) {
    CloseHandle(handle_);
    ThrowNotRegular(path);
  }
}

FileReader::~FileReader() {
  CloseHandle(handle_);
}

std::size_t FileReader::Read(std::span<char> buffer) {
  DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  DWORD got = 0;
  if (!ReadFile(handle_, buffer.data(), wanted, &got, nullptr)) {
    ThrowFileError("Cannot open file", path_, LastSystemError());
  }
  return got;
}

ReplacingFile::ReplacingFile(const std::string& path) : path_(path), handle_(INVALID_HANDLE_VALUE) {
  CheckReplaceable(path);
  for (unsigned attempt = 1; handle_ == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = TemporaryName(path, GetCurrentProcessId());
    handle_ = CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (handle_ == INVALID_HANDLE_VALUE &&
        (error != ERROR_FILE_EXISTS || attempt == kTemporaryNameAttempts)) {
      ThrowFileError("Cannot create file", path, error);
    }
  }
}

ReplacingFile::~ReplacingFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
}

void ReplacingFile::Write(std::string_view bytes) {
  WriteAll(handle_, bytes);
}

void ReplacingFile::CloseTemporary() {
  HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) throw FileError(std::string(kWriteError));
}

void ReplacingFile::Commit() {
  CloseTemporary();
  CheckReplaceable(path_);
  if (!MoveFileExA(temporary_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    // A file that another program holds open for its attributes alone (the
    // shell, a virus scanner) could be overwritten but cannot be renamed
    // over; ReplaceFile swaps the contents while such a handle stays open.
    if (error != ERROR_ACCESS_DENIED ||
        !ReplaceFileA(path_.c_str(), temporary_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                      nullptr, nullptr)) {
      ThrowFileError("Cannot create file", path_, error);
    }
  }
  temporary_.clear();
}

FileWriter::FileWriter(const std::string& path) {
  handle_ = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    ThrowFileError("Cannot create file", path, LastSystemError());
  }
}

FileWriter::~FileWriter() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

void FileWriter::Write(std::string_view bytes) {
  WriteAll(handle_, bytes);
}

void FileWriter::Close() {
  HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) throw FileError(std::string(kWriteError));
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileStamp StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    ThrowFileError("Cannot open file", path, LastSystemError());
  }
  return {(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
          static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                    data.ftLastWriteTime.dwLowDateTime)};
}

void CreateFolder(const std::string& path) {
  CreateDirectoryA(path.c_str(), nullptr);
}

std::vector<std::string> RegularFileNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((WithTrailingSeparator(folder) + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return names;
    ThrowFileError("Cannot open folder", folder, error);
  }
  do {
    if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileA(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) ThrowFileError("Cannot open folder", folder, error);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ExecutableFolder() {
  char buffer[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(FolderPart(std::string_view(buffer, length)));
}

#else

namespace {

// Opens path for reading when it is a regular file, and fills status. Non-
// blocking, so that opening a FIFO does not wait for a writer (it has no
// effect on a regular file); no controlling terminal from a tty. A FIFO
// would block and a device such as /dev/zero never end, so both are refused.
int OpenRegularFile(const std::string& path, struct stat& status) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) ThrowFileError("Cannot open file", path, LastSystemError());
  int error = ::fstat(fd, &status) != 0 ? errno : 0;
  if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
  if (error != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    if (error != 0) ThrowFileError("Cannot open file", path, static_cast<std::uint32_t>(error));
    ThrowNotRegular(path);
  }
  return fd;
}

}  // namespace

std::optional<MemoryStream> ReadWholeFileUpTo(const std::string& path, std::size_t max_size) {
  struct stat status {};
  const int fd = OpenRegularFile(path, status);
  if (static_cast<std::uint64_t>(status.st_size) > max_size) {
    ::close(fd);
    return std::nullopt;
  }
  // One block of the file's size, plus a byte so that the read which finds
  // the end of the file needs no new block.
  MemoryStream stream(static_cast<std::size_t>(status.st_size) + 1);
  for (;;) {
    std::span<char> space = stream.FreeSpace();
    ssize_t got = ::read(fd, space.data(), std::min<std::size_t>(space.size(), SSIZE_MAX));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::uint32_t error = LastSystemError();
      ::close(fd);
      ThrowFileError("Cannot open file", path, error);
    }
    if (got == 0) break;
    stream.Commit(static_cast<std::size_t>(got));
    // A file that grows while it is read.
    if (stream.Size() > max_size) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return stream;
}

namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw FileError(std::string(kWriteError));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Raises what creating path over an existing file would raise: a folder, or
// a file the user may not write, is not replaced by a rename either.
void CheckReplaceable(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) ThrowFileError("Cannot create file", path, EISDIR);
  if (::access(path.c_str(), W_OK) != 0) {
    ThrowFileError("Cannot create file", path, LastSystemError());
  }
}

}  // namespace

FileReader::FileReader(const std::string& path) : path_(path) {
  struct stat status {};
  fd_ = OpenRegularFile(path, status);
}

FileReader::~FileReader() {
  ::close(fd_);
}

std::size_t FileReader::Read(std::span<char> buffer) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer.data(), std::min<std::size_t>(buffer.size(), SSIZE_MAX));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowFileError("Cannot open file", path_, LastSystemError());
  }
}

ReplacingFile::ReplacingFile(const std::string& path) : path_(path), fd_(-1) {
  CheckReplaceable(path);
  for (unsigned attempt = 1; fd_ < 0; ++attempt) {
    temporary_ = TemporaryName(path, static_cast<unsigned long>(::getpid()));
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == kTemporaryNameAttempts)) {
      ThrowFileError("Cannot create file", path, LastSystemError());
    }
  }
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingFile::Write(std::string_view bytes) {
  WriteAll(fd_, bytes);
}

void ReplacingFile::CloseTemporary() {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileError(std::string(kWriteError));
}

void ReplacingFile::Commit() {
  CloseTemporary();
  CheckReplaceable(path_);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ThrowFileError("Cannot create file", path_, LastSystemError());
  }
  temporary_.clear();
}

FileWriter::FileWriter(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowFileError("Cannot create file", path, LastSystemError());
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void FileWriter::Write(std::string_view bytes) {
  WriteAll(fd_, bytes);
}

void FileWriter::Close() {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileError(std::string(kWriteError));
}

bool FileExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

FileStamp StampOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    ThrowFileError("Cannot open file", path, LastSystemError());
  return {static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

void CreateFolder(const std::string& path) {
  ::mkdir(path.c_str(), 0777);
}

std::vector<std::string> RegularFileNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    if (errno == ENOENT) return names;
    ThrowFileError("Cannot open folder", folder, static_cast<std::uint32_t>(errno));
  }
  const std::string prefix = WithTrailingSeparator(folder);
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    // The listing's own type spares a stat of each of a member folder's
    // thousands of files; a link, or a file system that gives no type, is
    // looked at through stat.
    struct stat status {};
    if (entry->d_type == DT_REG ||
        ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
         ::stat((prefix + entry->d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode))) {
      names.emplace_back(entry->d_name);
    }
    errno = 0;
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) ThrowFileError("Cannot open folder", folder, static_cast<std::uint32_t>(error));
  std::sort(names.begin(), names.end());
  return names;
}

std::string ExecutableFolder() {
  char buffer[PATH_MAX] = {};
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(FolderPart(std::string_view(buffer, static_cast<std::size_t>(length))));
}

#endif

MemoryStream ReadWholeFile(const std::string& path) {
  return *ReadWholeFileUpTo(path, std::numeric_limits<std::size_t>::max());
}

}  // namespace velmora

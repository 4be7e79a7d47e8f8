// Write protection of a test's file: a handle that shares reading alone on
// Windows; mode 0444 and, for root, the immutable attribute on Linux.
#include "tests/support/write_protect.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::testing {

#ifdef _WIN32

// Opening with GENERIC_READ and FILE_SHARE_READ alone makes any other open that asks for write or
// delete access fail while this handle stays open; OPEN_EXISTING means a missing file is never
// created and leaves Protected() false.
WriteProtectedFile::WriteProtectedFile(std::string path) : path_(std::move(path)) {
  handle_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  protected_ = handle_ != INVALID_HANDLE_VALUE;
}

WriteProtectedFile::~WriteProtectedFile() {
  // The handle is closed only when the open succeeded, since an INVALID_HANDLE_VALUE must not be
  // closed.
  if (protected_) CloseHandle(handle_);
}

#else

namespace {

// Reads the inode flags, sets or clears FS_IMMUTABLE_FL and writes them back; returns false if the
// open or either ioctl fails, as on a file system without these flags.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

WriteProtectedFile::WriteProtectedFile(std::string path) : path_(std::move(path)) {
  if (::chmod(path_.c_str(), 0444) != 0) return;
  // A user other than root is already stopped by mode 0444, so the immutable attribute is tried
  // only for root.
  if (::geteuid() != 0) {
    protected_ = true;
    return;
  }
  immutable_ = SetImmutable(path_, true);
  protected_ = immutable_;
}

// The immutable attribute is cleared before the chmod, which would fail on an immutable file; mode
// 0644 is restored whether or not protection took hold.
WriteProtectedFile::~WriteProtectedFile() {
  if (immutable_) SetImmutable(path_, false);
  ::chmod(path_.c_str(), 0644);
}

#endif

}  // namespace velmora::testing

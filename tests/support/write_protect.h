// A file that no program may write or replace while a test holds it, whoever
// runs the test, and that stays readable. On Windows it is held open with
// only reading shared (Wine, run as root, would not enforce the read-only
// attribute); on Linux it is read-only and, for root, whom no file mode
// stops, also immutable. For tests of files that cannot be replaced.
#pragma once

#include <string>

namespace velmora::testing {

class WriteProtectedFile {
 public:
  explicit WriteProtectedFile(std::string path);
  ~WriteProtectedFile();
  WriteProtectedFile(const WriteProtectedFile&) = delete;
  WriteProtectedFile& operator=(const WriteProtectedFile&) = delete;

  // False when the file system would not protect the file (the immutable
  // attribute needs a file system that has it); the test should then skip.
  bool Protected() const { return protected_; }

 private:
  std::string path_;
  bool protected_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  bool immutable_ = false;
#endif
};

}  // namespace velmora::testing

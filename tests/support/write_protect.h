// A file that no program may write while a test holds it, whoever runs the
// test: read-only to the system, and on Linux also immutable, since no file
// mode stops root. It stays readable. For tests of files that cannot be
// replaced.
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
  bool immutable_ = false;
};

}  // namespace velmora::testing

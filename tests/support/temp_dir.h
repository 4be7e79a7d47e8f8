// A temporary folder for one test, removed with everything in it at the end,
// and helpers to write and read a file's exact bytes and to list a folder.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// Writes `bytes` unchanged, creating missing parent folders.
void WriteFileBytes(const std::string& path, std::string_view bytes);
// The file's bytes unchanged; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Every regular file under `folder` at any depth, by its path relative to it
// with '/' between names, in name order; none when the folder does not exist.
// Velmora's state folders (.velmora, with the record of each run) are left
// out: they are not the user's files.
std::vector<std::string> FilesUnder(const std::string& folder);
// The same files, each with its bytes.
std::map<std::string, std::string> TreeUnder(const std::string& folder);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's full path with a trailing separator.
  const std::string& Path() const { return path_; }
  // `name` is relative to the folder and may hold '/'.
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace velmora::testing

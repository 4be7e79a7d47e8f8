// Temporary folders under the system's temporary directory with random
// names, and byte-exact file access in binary mode.
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "text/local_file.h"

namespace velmora::testing {

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  const std::filesystem::path file(path);
  // A bare file name has no parent, and create_directories is skipped for it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is checked after close() so that a failed flush is caught as well as a failed
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Binary mode plus istreambuf_iterator copies every byte, NUL and CR included, with no
  // translation.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  const std::filesystem::path root(folder);
  // A missing folder gives an empty list instead of the iterator's exception.
  if (!std::filesystem::exists(root)) return files;
  for (auto entry = std::filesystem::recursive_directory_iterator(root);
       entry != std::filesystem::recursive_directory_iterator(); ++entry) {
    if (entry->is_directory() && entry->path().filename() == kStateFolder) {
      // Descent into the state folder stops here; the folder itself is not a regular file, so it
      // is not listed either.
      entry.disable_recursion_pending();
    } else if (entry->is_regular_file()) {
      // generic_string() gives '/' between names on every platform.
      files.push_back(std::filesystem::relative(entry->path(), root).generic_string());
    }
  }
  // The directory walk has no set order, so sorting gives a stable name order.
  std::sort(files.begin(), files.end());
  return files;
}

std::map<std::string, std::string> TreeUnder(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const std::string& file : FilesUnder(folder)) {
    tree[file] = ReadFileBytes((std::filesystem::path(folder) / file).string());
  }
  return tree;
}

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path candidate = base / ("velmora-test-" + std::to_string(random()));
    // create_directory returns false when the name exists, so the loop tries a new random name;
    // other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      // Appending an empty component adds the trailing separator that Path() promises.
      path_ = (candidate / "").string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  // The name is appended to path_ directly, relying on its trailing separator.
  WriteFileBytes(path_ + std::string(name), bytes);
}

std::string TempDir::Read(std::string_view name) const {
  return ReadFileBytes(path_ + std::string(name));
}

bool TempDir::Exists(std::string_view name) const {
  return std::filesystem::exists(std::filesystem::path(path_ + std::string(name)));
}

}  // namespace velmora::testing

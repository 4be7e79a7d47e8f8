// SHA-256 (FIPS 180-4) of bytes that arrive in pieces, and of a local file
// read a piece at a time: what tells a local file that changed from one that
// did not, whatever its time stamp says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class Sha256 {
 public:
  Sha256();

  void Update(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits, once every byte is in.
  // The object is spent.
  std::string FinishHex();

 private:
  void Compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t length_ = 0;  // bytes so far
};

// The digest of bytes, as FinishHex gives it.
std::string Sha256Hex(std::string_view bytes);

struct FileDigest {
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;
};

// The digest and size of the local file at path, read a piece at a time.
// Throws what FileReader throws.
FileDigest DigestOfFile(const std::string& path);

// The digests of the files at paths, in their order, read on a few threads
// at once: a folder of many small sources costs the opening of each file
// more than its bytes. Throws what DigestOfFile throws for the first path,
// in their order, whose file cannot be read.
std::vector<FileDigest> DigestsOfFiles(const std::vector<std::string>& paths);

}  // namespace velmora

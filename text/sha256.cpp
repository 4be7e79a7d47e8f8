// SHA-256 as FIPS 180-4 sets it out: 64-byte blocks, a 256-bit state, the
// message padded with 0x80, zeros and its length in bits, big-endian.
#include "text/sha256.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "text/local_file.h"

namespace velmora {
namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Copied into state_ by the constructor; Compress adds the result of each block to it, so state_
// holds the running value after every whole block.
constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kFileChunk = std::size_t{1} << 16;
// Files each thread of DigestsOfFiles takes at least: fewer are not worth a
// thread. And the most threads it starts, which already keep a disk busy.
constexpr std::size_t kFilesPerThread = 64;
constexpr unsigned kMaxDigestThreads = 8;

constexpr std::uint32_t RotateRight(std::uint32_t value, int count) {
  return (value >> count) | (value << (32 - count));
}

}  // namespace

Sha256::Sha256() : state_(kInitialState) {}

// Folds one 64-byte block into state_. The 16 big-endian words of the block are widened to a
// 64-word schedule, 64 rounds mix a copy of the state, and the copy is added back word by word.
// All sums wrap modulo 2^32, as uint32_t arithmetic does.
void Sha256::Compress(const unsigned char* block) {
  std::array<std::uint32_t, 64> schedule{};
  for (std::size_t i = 0; i < 16; ++i) {
    schedule[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
                  std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 = RotateRight(schedule[i - 15], 7) ^ RotateRight(schedule[i - 15], 18) ^
                             (schedule[i - 15] >> 3);
    const std::uint32_t s1 = RotateRight(schedule[i - 2], 17) ^ RotateRight(schedule[i - 2], 19) ^
                             (schedule[i - 2] >> 10);
    schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
  }
  std::array<std::uint32_t, 8> v = state_;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t s1 = RotateRight(v[4], 6) ^ RotateRight(v[4], 11) ^ RotateRight(v[4], 25);
    const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t t1 = v[7] + s1 + choice + kRoundConstants[i] + schedule[i];
    const std::uint32_t s0 = RotateRight(v[0], 2) ^ RotateRight(v[0], 13) ^ RotateRight(v[0], 22);
    const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    const std::uint32_t t2 = s0 + majority;
    // The eight working words move down one place. Only the new first word (t1 + t2) and the new
    // fifth (v[3] + t1) take the round's sums.
    v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
  }
  for (std::size_t i = 0; i < 8; ++i) state_[i] += v[i];
}

// Counts the bytes first, then tops up a partial block, compresses every whole block straight from
// the caller's bytes and keeps the rest in pending_. With 60 bytes pending and 10 arriving, 4
// finish the block, which is compressed, and 6 wait.
void Sha256::Update(std::string_view bytes) {
  length_ += bytes.size();
  const auto* next = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  if (pending_size_ > 0) {
    const std::size_t taken = std::min(left, kBlockSize - pending_size_);
    std::copy(next, next + taken, pending_.begin() + static_cast<std::ptrdiff_t>(pending_size_));
    pending_size_ += taken;
    next += taken;
    left -= taken;
    if (pending_size_ < kBlockSize) return;
    Compress(pending_.data());
    pending_size_ = 0;
  }
  for (; left >= kBlockSize; next += kBlockSize, left -= kBlockSize) Compress(next);
  std::copy(next, next + left, pending_.begin());
  pending_size_ = left;
}

std::string Sha256::FinishHex() {
  // Taken before the padding goes through Update, which adds the padding's own bytes to length_.
  const std::uint64_t bits = length_ * 8;
  std::string padding(1, '\x80');
  // Sized so that the pending bytes, 0x80, the zeros and 8 length bytes end on a block boundary. 0
  // pending gives 55 zeros (1 + 55 + 8 = 64), 55 gives none, and 56 gives 63, spilling into a
  // second block (128 bytes in all).
  padding.append((kBlockSize + 56 - (pending_size_ + 1) % kBlockSize) % kBlockSize, '\0');
  for (int shift = 56; shift >= 0; shift -= 8) {
    padding.push_back(static_cast<char>((bits >> shift) & 0xFF));
  }
  Update(padding);
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (std::uint32_t word : state_) {
    for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(kDigits[(word >> shift) & 0xF]);
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.Update(bytes);
  return digest.FinishHex();
}

FileDigest DigestOfFile(const std::string& path) {
  FileReader reader(path);
  Sha256 digest;
  // Not zeroed: the reads fill what is used.
  const auto chunk = std::make_unique_for_overwrite<char[]>(kFileChunk);
  FileDigest result;
  // Read gives 0 only at the end, which stops the loop; size is summed from the bytes actually
  // read.
  while (const std::size_t count = reader.Read(std::span<char>(chunk.get(), kFileChunk))) {
    digest.Update(std::string_view(chunk.get(), count));
    result.size += count;
  }
  result.sha256 = digest.FinishHex();
  return result;
}

// Each thread claims the next index from the shared atomic counter, so every path is digested once
// and its result lands in its own slot. A failure is kept in its slot and does not stop the other
// threads.
std::vector<FileDigest> DigestsOfFiles(const std::vector<std::string>& paths) {
  std::vector<FileDigest> digests(paths.size());
  std::vector<std::exception_ptr> failures(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      try {
        digests[i] = DigestOfFile(paths[i]);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  // With 100 paths this is 1 and the calling thread works alone; with 640 paths on four cores it
  // is min(10, 4, 8) = 4. hardware_concurrency may report 0, hence the max with 1. With no paths
  // it is 0 and an empty vector comes back.
  const std::size_t wanted =
      std::min<std::size_t>({paths.size() / kFilesPerThread,
                             std::max(1u, std::thread::hardware_concurrency()), kMaxDigestThreads});
  {
    // Leaving this block joins every jthread, so digests and failures are no longer written when
    // they are read below.
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < wanted; ++i) helpers.emplace_back(work);
    work();
  }
  // Scanned in path order, so the exception rethrown is that of the first failing path, even when
  // a later one failed earlier in time. Every file has already been read by then.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return digests;
}

}  // namespace velmora

// Bytes made on a thread of their own: they come in order whatever the
// sizes of the source's pieces and of the reader's buffer, a failure of the
// source comes after the bytes made before it, and the thread stops when the
// reader goes before the end.
#include "operations/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tests/support/expect_throw_msg.h"

namespace velmora {
namespace {

// count bytes of a pattern that does not repeat within a block, given at
// most piece bytes a call; then the end, or failure when set.
ReadAhead::Source Counting(std::size_t count, std::size_t piece, bool failure = false) {
  return [count, piece, failure, made = std::size_t{0}](std::span<char> buffer) mutable {
    if (made == count) {
      if (failure) throw std::runtime_error("Stream read error");
      return std::size_t{0};
    }
    const std::size_t size = std::min({buffer.size(), piece, count - made});
    for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<char>((made + i) % 251);
    made += size;
    return size;
  };
}

std::string Expected(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(i % 251);
  return bytes;
}

// Reads everything in buffers of buffer_size, each full but the last.
std::string ReadAll(ReadAhead& made, std::size_t buffer_size) {
  std::string read;
  std::string buffer(buffer_size, '\0');
  while (const std::size_t count = made.Read(buffer)) {
    EXPECT_TRUE(count == buffer_size || made.Read(buffer) == 0) << "a short read before the end";
    read.append(buffer, 0, count);
  }
  return read;
}

TEST(ReadAhead, GivesTheSourcesBytesInOrder) {
  const struct {
    std::size_t count;
    std::size_t piece;
    std::size_t buffer;
  } cases[] = {
      {0, 1, 100},
      {1, 1, 1},
      {3 << 20, 256 * 1024, 64 * 1024},  // more than all the blocks hold
      {(3 << 20) + 17, 1000, 256 * 1024 + 1},
      {5 << 20, 256 * 1024, 1 << 20},  // a buffer larger than a block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " bytes, pieces of " + std::to_string(c.piece) +
                 ", buffers of " + std::to_string(c.buffer));
    ReadAhead made(Counting(c.count, c.piece));
    const std::string read = ReadAll(made, c.buffer);
    EXPECT_EQ(read.size(), c.count);
    EXPECT_TRUE(read == Expected(c.count));
    std::string buffer(10, '\0');
    EXPECT_EQ(made.Read(buffer), 0u);
  }
}

TEST(ReadAhead, ThrowsWhatTheSourceThrewAfterTheBytesBeforeIt) {
  constexpr std::size_t kCount = (2 << 20) + 5;
  ReadAhead made(Counting(kCount, 100000, true));
  std::string read;
  std::string buffer(64 * 1024, '\0');
  EXPECT_THROW_MSG(
      {
        while (const std::size_t count = made.Read(buffer)) read.append(buffer, 0, count);
      },
      std::runtime_error, "Stream read error");
  EXPECT_EQ(read.size(), kCount);
  EXPECT_TRUE(read == Expected(kCount));
}

TEST(ReadAhead, StopsItsThreadWhenTheReaderGoesBeforeTheEnd) {
  // A source without end: the destructor must not wait for it.
  ReadAhead made([](std::span<char> buffer) {
    std::fill(buffer.begin(), buffer.end(), 'x');
    return buffer.size();
  });
  std::string buffer(1000, '\0');
  EXPECT_EQ(made.Read(buffer), 1000u);
}

}  // namespace
}  // namespace velmora

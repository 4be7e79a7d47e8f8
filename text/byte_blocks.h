// In-memory byte storage made of blocks that never move once written, so that
// views into them stay valid while more bytes arrive. Downloads and file reads
// land here and are handed to Lines without being copied again.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/large_memory.h"

namespace velmora {

struct ByteBlock {
  LargeBuffer data;
  std::size_t size = 0;
  std::size_t capacity = 0;

  static ByteBlock WithCapacity(std::size_t capacity);
  std::string_view View() const { return {data.get(), size}; }
  std::size_t FreeSize() const { return capacity - size; }
};

// An append-only byte stream; its position is always its end.
class MemoryStream {
 public:
  // Blocks grow with the stream, from kFirstBlockSize to kLargestBlockSize,
  // so that small members cost little and large ones few blocks.
  static constexpr std::size_t kFirstBlockSize = std::size_t{64} << 10;
  static constexpr std::size_t kLargestBlockSize = std::size_t{16} << 20;

  MemoryStream() = default;
  // The first block is allocated with first_block_capacity bytes, so that a
  // stream of known size lives in one block.
  explicit MemoryStream(std::size_t first_block_capacity);

  void Write(std::string_view bytes);
  // Room for at least one byte at the end of the stream, to be filled by a
  // reader and then made part of the stream with Commit.
  std::span<char> FreeSpace();
  void Commit(std::size_t count);

  std::size_t Size() const { return size_; }
  const std::vector<ByteBlock>& Blocks() const { return blocks_; }
  std::vector<ByteBlock> TakeBlocks();

 private:
  std::vector<ByteBlock> blocks_;
  std::size_t size_ = 0;
};

// The whole content of a stream, from its start, as one text; bytes unchanged.
std::string StreamToText(const MemoryStream& stream);

}  // namespace velmora

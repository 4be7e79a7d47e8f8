// Block storage behind MemoryStream and Lines.
#include "text/byte_blocks.h"

#include <algorithm>
#include <cstring>

namespace velmora {

ByteBlock ByteBlock::WithCapacity(std::size_t capacity) {
  ByteBlock block;
  block.data = MakeLargeBuffer(capacity);
  block.capacity = capacity;
  return block;
}

MemoryStream::MemoryStream(std::size_t first_block_capacity) {
  if (first_block_capacity > 0) blocks_.push_back(ByteBlock::WithCapacity(first_block_capacity));
}

void MemoryStream::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    std::span<char> space = FreeSpace();
    std::size_t count = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), count);
    Commit(count);
    bytes.remove_prefix(count);
  }
}

std::span<char> MemoryStream::FreeSpace() {
  if (blocks_.empty() || blocks_.back().FreeSize() == 0) {
    blocks_.push_back(
        ByteBlock::WithCapacity(std::clamp(size_, kFirstBlockSize, kLargestBlockSize)));
  }
  ByteBlock& last = blocks_.back();
  return {last.data.get() + last.size, last.FreeSize()};
}

void MemoryStream::Commit(std::size_t count) {
  blocks_.back().size += count;
  size_ += count;
}

std::vector<ByteBlock> MemoryStream::TakeBlocks() {
  std::vector<ByteBlock> taken = std::move(blocks_);
  blocks_.clear();
  size_ = 0;
  return taken;
}

std::string StreamToText(const MemoryStream& stream) {
  std::string text;
  text.reserve(stream.Size());
  for (const ByteBlock& block : stream.Blocks()) text.append(block.View());
  return text;
}

}  // namespace velmora

// The source's bytes made on their own thread.
#include "operations/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace velmora {

ReadAhead::ReadAhead(Source source) : source_(std::move(source)) {
  for (Block& block : blocks_) block.bytes = std::make_unique<char[]>(kBlockSize);
  thread_ = std::thread([this] { Make(); });
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAhead::Make() {
  for (std::size_t next = 0;; next = (next + 1) % kBlocks) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || made_ < kBlocks; });
      if (stopping_) return;
    }
    // The block is no reader's until it is counted as made.
    Block& block = blocks_[next];
    std::size_t size = 0;
    try {
      size = source_(std::span<char>(block.bytes.get(), kBlockSize));
    } catch (...) {
      const std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    const std::lock_guard lock(mutex_);
    if (size == 0) {
      ended_ = true;
    } else {
      block.size = size;
      ++made_;
    }
    changed_.notify_all();
    if (ended_) return;
  }
}

std::size_t ReadAhead::Read(std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return made_ > 0 || ended_ || failure_; });
    if (made_ == 0) {
      // The bytes before a failure go first.
      if (failure_ && filled == 0) std::rethrow_exception(failure_);
      break;
    }
    const Block& block = blocks_[first_];
    lock.unlock();
    const std::size_t count = std::min(buffer.size() - filled, block.size - taken_);
    std::memcpy(buffer.data() + filled, block.bytes.get() + taken_, count);
    filled += count;
    taken_ += count;
    if (taken_ < block.size) continue;
    lock.lock();
    taken_ = 0;
    first_ = (first_ + 1) % kBlocks;
    --made_;
    lock.unlock();
    changed_.notify_all();
  }
  return filled;
}

}  // namespace velmora

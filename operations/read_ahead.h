// Bytes of a source made on a thread of their own, a few buffers ahead of
// the reader: making the bytes of an upload (reading a file, converting it)
// then overlaps with sending them. Memory is the buffers', a constant.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace velmora {

class ReadAhead {
 public:
  // Fills the start of buffer and returns the count of bytes, all of it but
  // at the end; 0 at the end.
  using Source = std::function<std::size_t(std::span<char>)>;

  // source runs on the thread from now on, until its end, a failure or the
  // destructor.
  explicit ReadAhead(Source source);
  // Stops the thread, once the call to source under way returns.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Fills the start of buffer with the next bytes of source and returns
  // their count, all of buffer but at the end or before a failure; 0 at the
  // end. Throws what source threw, once the bytes made before it are read.
  std::size_t Read(std::span<char> buffer);

 private:
  static constexpr std::size_t kBlocks = 4;
  static constexpr std::size_t kBlockSize = 256 * 1024;

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  void Make();

  Source source_;
  std::array<Block, kBlocks> blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_: the blocks made and not yet read wholly, from first_.
  std::size_t made_ = 0;
  std::size_t first_ = 0;
  bool ended_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  // The reader's own: how much of the first block it has read.
  std::size_t taken_ = 0;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace velmora

// A local file read a piece at a time and handed out as the bytes made of its
// pieces: the pull reader of a transfer whose bytes are not the file's own
// (text with every line end made CR LF, CSV records written anew). Memory
// stays bounded by one piece and what is made of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "text/local_file.h"

namespace velmora {

// Throws what FileReader throws, and what the making of the bytes throws.
class FilePieceReader {
 public:
  // Large enough that a system call moves many lines, small enough that
  // memory stays a constant.
  static constexpr std::size_t kPiece = 256 * 1024;

  explicit FilePieceReader(const std::string& path)
      : file_(path), input_(std::make_unique<char[]>(kPiece)) {}

  // Room for the bytes one piece makes, kept from the start.
  void Reserve(std::size_t bytes) { pending_.reserve(bytes); }

  // Fills the start of buffer and returns the count of bytes; 0 at the end.
  // Whenever the bytes made so far are all handed out, reads the next piece
  // of the file and calls make(piece, out) with it, and at the end of the
  // file once more with an empty piece; make appends to out what it makes.
  template <typename Make>
  std::size_t Read(std::span<char> buffer, Make&& make) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      if (taken_ == pending_.size()) {
        if (ended_) break;
        pending_.clear();
        taken_ = 0;
        const std::size_t got = file_.Read(std::span<char>(input_.get(), kPiece));
        make(std::string_view(input_.get(), got), pending_);
        if (got == 0) ended_ = true;
        continue;
      }
      const std::size_t count = std::min(buffer.size() - filled, pending_.size() - taken_);
      std::memcpy(buffer.data() + filled, pending_.data() + taken_, count);
      filled += count;
      taken_ += count;
    }
    return filled;
  }

 private:
  FileReader file_;
  std::unique_ptr<char[]> input_;
  std::string pending_;
  std::size_t taken_ = 0;
  bool ended_ = false;
};

}  // namespace velmora

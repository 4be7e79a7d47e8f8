// Lines: the ordered list of 8-bit text lines that every member, local file and
// report travels as. Text is split at CR LF, lone CR and lone LF (every other
// byte, NUL included, belongs to a line), and written back with CR LF after
// every line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_blocks.h"
#include "text/large_memory.h"

namespace velmora {

// Lines keeps its bytes in blocks and each line as a view into them, so a list
// of N bytes of text costs N bytes plus one view per line. Text that arrives as
// a MemoryStream is adopted without copying. Views returned by Get stay valid
// until the list is cleared or replaced.
//
// SaveToFile replaces the file by renaming a complete temporary file over it,
// so a failed save leaves the old file. LoadFromFile and SaveToFile throw
// FileError with the user-facing message; Get throws std::out_of_range for an
// index outside the list.
class Lines {
 public:
  Lines() = default;
  Lines(Lines&&) noexcept = default;
  Lines& operator=(Lines&&) noexcept = default;
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  int Count() const { return static_cast<int>(lines_.size()); }
  std::string_view Get(int index) const;

  void Add(std::string_view line);
  void AddStrings(const Lines& other);
  void Clear();

  void SetText(std::string_view text);
  // Same splitting as SetText(text), adopting the stream's blocks.
  void SetText(MemoryStream&& stream);
  std::string GetText() const;
  // Byte count of GetText() without building it.
  std::size_t TextSize() const;
  // Hands GetText() to sink in consecutive pieces of at most max_piece bytes.
  void WriteText(std::size_t max_piece, const std::function<void(std::string_view)>& sink) const;

  int IndexOf(std::string_view text) const;
  int IndexOfName(std::string_view name) const;
  std::string ValueFromIndex(int index) const;

  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  class Splitter;

  std::vector<ByteBlock> blocks_;
  std::vector<std::string_view, LargeAllocator<std::string_view>> lines_;
  // Whether Add may fill the free room of the last block; blocks adopted from
  // a stream are never appended to.
  bool last_block_takes_lines_ = false;
};

}  // namespace velmora

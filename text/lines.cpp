// Splitting, joining, look-up and file transfer of Lines.
#include "text/lines.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "text/line_stream.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

constexpr std::size_t kAppendBlockSize = 64 * 1024;
constexpr std::size_t kFileWritePiece = 256 * 1024;
constexpr std::string_view kLineEnd = kCrLf;

}  // namespace

// Adds the lines of text that may be spread over several blocks, split by
// LineSplitter. A line that straddles two blocks is gathered and copied; all
// others stay where they are.
class Lines::Splitter {
 public:
  explicit Splitter(Lines& lines) : lines_(lines) {}

  // Bytes after the block's last line end go into partial_. A line that starts and ends inside one
  // block stays a view into that block. The end of a line begun in an earlier block is appended to
  // partial_, and the whole line is copied by Add.
  void Feed(std::string_view block) {
    splitter_.Feed(block, [this](std::string_view piece, bool ended) {
      if (!ended) {
        partial_.append(piece);
      } else if (partial_.empty()) {
        lines_.lines_.push_back(piece);
      } else {
        partial_.append(piece);
        AddPartial();
      }
    });
  }

  // A last line without a line end is added here. So "a\r\nb" gives two lines, while "a\r\n" gives
  // one and no empty line after it.
  void Finish() {
    if (splitter_.InLine()) AddPartial();
  }

 private:
  void AddPartial() {
    lines_.Add(partial_);
    partial_.clear();
  }

  Lines& lines_;
  LineSplitter splitter_;
  std::string partial_;
};

std::string_view Lines::Get(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  return lines_[static_cast<std::size_t>(index)];
}

// A new block is started when the last block was adopted or lacks room. For a 100 KiB line its
// size is max(64 KiB, 100 KiB). Views stay valid because a block's bytes never move.
void Lines::Add(std::string_view line) {
  if (!last_block_takes_lines_ || blocks_.back().FreeSize() < line.size()) {
    blocks_.push_back(ByteBlock::WithCapacity(std::max(kAppendBlockSize, line.size())));
    last_block_takes_lines_ = true;
  }
  ByteBlock& block = blocks_.back();
  char* place = block.data.get() + block.size;
  if (!line.empty()) std::memcpy(place, line.data(), line.size());
  block.size += line.size();
  lines_.emplace_back(place, line.size());
}

// Adding a list to itself walks by index up to the count taken first, so the lines it adds are not
// copied again.
void Lines::AddStrings(const Lines& other) {
  if (&other == this) {
    const int count = Count();
    for (int i = 0; i < count; ++i) Add(lines_[static_cast<std::size_t>(i)]);
    return;
  }
  for (std::string_view line : other.lines_) Add(line);
}

void Lines::Clear() {
  lines_.clear();
  blocks_.clear();
  last_block_takes_lines_ = false;
}

void Lines::SetText(std::string_view text) {
  MemoryStream stream(text.size());
  stream.Write(text);
  SetText(std::move(stream));
}

// Clear comes first, so Splitter's Add writes into fresh blocks. The adopted blocks must live
// through the splitting, because the views point into them.
void Lines::SetText(MemoryStream&& stream) {
  Clear();
  std::vector<ByteBlock> adopted = stream.TakeBlocks();
  Splitter splitter(*this);
  for (const ByteBlock& block : adopted) splitter.Feed(block.View());
  splitter.Finish();
  // Blocks added for straddling lines go after the adopted ones; views stay
  // valid because moving a block never moves its bytes.
  std::vector<ByteBlock> gathered = std::move(blocks_);
  blocks_ = std::move(adopted);
  for (ByteBlock& block : gathered) blocks_.push_back(std::move(block));
  last_block_takes_lines_ = !gathered.empty();
}

// Each line adds 2 bytes, so the lines "a" and "" give 3 + 2 = 5.
std::size_t Lines::TextSize() const {
  std::size_t size = 0;
  for (std::string_view line : lines_) size += line.size() + kLineEnd.size();
  return size;
}

// Every sink call but the last gets exactly max_piece bytes. With max_piece 4, the lines "abc" and
// "d" go out as "abc\r" and then "\nd\r\n".
void Lines::WriteText(std::size_t max_piece,
                      const std::function<void(std::string_view)>& sink) const {
  std::string piece;
  piece.reserve(max_piece);
  auto put = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t count = std::min(bytes.size(), max_piece - piece.size());
      piece.append(bytes.substr(0, count));
      bytes.remove_prefix(count);
      if (piece.size() == max_piece) {
        sink(piece);
        piece.clear();
      }
    }
  };
  for (std::string_view line : lines_) {
    put(line);
    put(kLineEnd);
  }
  if (!piece.empty()) sink(piece);
}

std::string Lines::GetText() const {
  std::string text;
  text.reserve(TextSize());
  for (std::string_view line : lines_) {
    text.append(line);
    text.append(kLineEnd);
  }
  return text;
}

int Lines::IndexOf(std::string_view text) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (SameTextIgnoringCase(lines_[i], text)) return static_cast<int>(i);
  }
  return -1;
}

// The name is the text before the first '='. A line without '=' never matches, and "=x" has an
// empty name.
int Lines::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::size_t separator = lines_[i].find('=');
    if (separator != std::string_view::npos &&
        SameTextIgnoringCase(lines_[i].substr(0, separator), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// "a=b=c" gives "b=c", and a line without '=' gives an empty string.
std::string Lines::ValueFromIndex(int index) const {
  std::string_view line = Get(index);
  std::size_t separator = line.find('=');
  if (separator == std::string_view::npos) return {};
  return std::string(line.substr(separator + 1));
}

void Lines::LoadFromFile(const std::string& path) {
  SetText(ReadWholeFile(path));
}

// If a write throws, file is destroyed without Commit, which leaves path as it was.
void Lines::SaveToFile(const std::string& path) const {
  ReplacingFile file(path);
  WriteText(kFileWritePiece, [&](std::string_view piece) { file.Write(piece); });
  file.Commit();
}

}  // namespace velmora

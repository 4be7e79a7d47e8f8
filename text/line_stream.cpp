// Buffered writing and reading of text files in CR LF lines.
#include "text/line_stream.h"

namespace velmora {
namespace {

// Large enough that a system call moves many lines, small enough that
// memory stays a constant.
constexpr std::size_t kFilePiece = 256 * 1024;

}  // namespace

TextFileWriter::TextFileWriter(const std::string& path) : file_(path) {
  buffer_.reserve(kFilePiece + kCrLf.size());
}

void TextFileWriter::Put(std::string_view bytes) {
  digest_.Update(bytes);
  size_ += bytes.size();
  if (buffer_.size() + bytes.size() > kFilePiece) {
    if (!buffer_.empty()) file_.Write(buffer_);
    buffer_.clear();
  }
  // A large run goes to the file as it is, without a copy into the buffer.
  if (buffer_.empty() && bytes.size() >= kFilePiece / 2) {
    file_.Write(bytes);
    return;
  }
  buffer_.append(bytes);
}

void TextFileWriter::Write(std::string_view text) {
  text_.Feed(text, [this](std::string_view bytes) { Put(bytes); });
}

FileDigest TextFileWriter::Finish() {
  if (!finished_) {
    text_.Finish([this](std::string_view bytes) { Put(bytes); });
    if (!buffer_.empty()) file_.Write(buffer_);
    buffer_.clear();
    finished_ = FileDigest{digest_.FinishHex(), size_};
  }
  return *finished_;
}

void TextFileWriter::Commit() {
  Finish();
  file_.Commit();
}

TextFileReader::TextFileReader(const std::string& path) : file_(path) {
  // Each input byte gives at most two output bytes (a lone CR or LF becomes
  // CR LF), and the end adds at most one line end.
  file_.Reserve(2 * FilePieceReader::kPiece + kCrLf.size());
}

std::size_t TextFileReader::Read(std::span<char> buffer) {
  return file_.Read(buffer, [this](std::string_view piece, std::string& out) {
    auto append = [&out](std::string_view bytes) { out.append(bytes); };
    if (piece.empty()) {
      text_.Finish(append);
    } else {
      text_.Feed(piece, append);
    }
  });
}

}  // namespace velmora

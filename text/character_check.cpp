// Substituted characters and UTF-8, checked a piece at a time.
#include "text/character_check.h"

#include <cstring>
#include <memory>
#include <span>

#include "text/local_file.h"

namespace velmora {
namespace {

constexpr std::size_t kFilePiece = 256 * 1024;

bool HasLineEnd(const char* from, const char* to) {
  const auto length = static_cast<std::size_t>(to - from);
  return std::memchr(from, '\n', length) != nullptr || std::memchr(from, '\r', length) != nullptr;
}

}  // namespace

void SubstitutedLineCount::Feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  // Substitutes are rare: the piece is searched for them, and for line ends
  // only between one and the next.
  while (const void* found = std::memchr(p, kSubstitute, static_cast<std::size_t>(end - p))) {
    const char* substitute = static_cast<const char*>(found);
    if (HasLineEnd(p, substitute)) counted_ = false;
    if (!counted_) {
      ++count_;
      counted_ = true;
    }
    p = substitute + 1;
  }
  if (counted_ && HasLineEnd(p, end)) counted_ = false;
}

void FirstLineNotUtf8::Byte(unsigned char byte) {
  if (needed_ > 0) {
    if (byte < low_ || byte > high_) {
      bad_ = true;
      needed_ = 0;
      low_ = 0x80;
      high_ = 0xBF;
      // The byte that broke the sequence may start the next one.
      Byte(byte);
      return;
    }
    low_ = 0x80;
    high_ = 0xBF;
    --needed_;
    return;
  }
  if (byte < 0x80) return;
  // Lead bytes, with the range of the byte after them that keeps the form
  // shortest and the value a scalar value up to U+10FFFF.
  if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    needed_ = 2;
    if (byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    needed_ = 3;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
  } else {
    bad_ = true;
  }
}

void FirstLineNotUtf8::EndLine() {
  if ((bad_ || needed_ > 0) && first_bad_ == 0) first_bad_ = line_;
  ++line_;
  bad_ = false;
  needed_ = 0;
  low_ = 0x80;
  high_ = 0xBF;
}

void FirstLineNotUtf8::Feed(std::string_view piece) {
  if (first_bad_ != 0) return;
  splitter_.Feed(piece, [this](std::string_view bytes, bool ended) {
    for (char c : bytes) Byte(static_cast<unsigned char>(c));
    if (ended) EndLine();
  });
}

std::uint64_t FirstLineNotUtf8::Finish() {
  if (first_bad_ == 0 && splitter_.InLine()) EndLine();
  return first_bad_;
}

std::string Latin1FromUtf8(std::string_view text) {
  FirstLineNotUtf8 check;
  check.Feed(text);
  if (check.Finish() != 0) return std::string(text);
  std::string latin1;
  latin1.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1) {
      latin1 += text[i];
    } else if (length == 2 && lead <= 0xC3) {
      latin1 += static_cast<char>(((lead & 0x03) << 6) |
                                  (static_cast<unsigned char>(text[i + 1]) & 0x3F));
    } else {
      latin1 += kSubstitute;
    }
    i += length;
  }
  return latin1;
}

std::uint64_t FirstLineNotUtf8In(const Lines& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    FirstLineNotUtf8 check;
    check.Feed(lines.Get(i));
    if (check.Finish() != 0) return static_cast<std::uint64_t>(i) + 1;
  }
  return 0;
}

std::uint64_t FirstLineNotUtf8InFile(const std::string& path) {
  FileReader file(path);
  const auto buffer = std::make_unique<char[]>(kFilePiece);
  FirstLineNotUtf8 check;
  while (const std::size_t count = file.Read(std::span<char>(buffer.get(), kFilePiece))) {
    check.Feed(std::string_view(buffer.get(), count));
  }
  return check.Finish();
}

}  // namespace velmora

// Substituted characters and UTF-8, checked a piece at a time.
#include "text/character_check.h"

#include <cstring>
#include <memory>
#include <span>

#include "text/local_file.h"

namespace velmora {
namespace {

constexpr std::size_t kFilePiece = 256 * 1024;

// The first c in [from, to), or to.
const char* Find(const char* from, const char* to, char c) {
  const void* found = std::memchr(from, c, static_cast<std::size_t>(to - from));
  return found ? static_cast<const char*>(found) : to;
}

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

std::size_t FirstLineNotUtf8::FirstFault(std::string_view piece) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(piece.data());
  const auto* const end = begin + piece.size();
  const auto* p = begin;
  while (p < end) {
    if (needed_ > 0) {
      // A line end, which is ASCII, cuts the character short as any other
      // byte outside the range does.
      if (*p < low_ || *p > high_) return static_cast<std::size_t>(p - begin);
      ++p;
      --needed_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    // Runs of ASCII, most of most text, eight bytes at a time.
    std::uint64_t word;
    while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) p += 8;
    while (p < end && *p < 0x80) ++p;
    if (p == end) break;
    // Lead bytes, with the range of the byte after them that keeps the form
    // shortest and the value a scalar value up to U+10FFFF.
    const unsigned char lead = *p;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed_ = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed_ = 2;
      if (lead == 0xE0) low_ = 0xA0;
      if (lead == 0xED) high_ = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed_ = 3;
      if (lead == 0xF0) low_ = 0x90;
      if (lead == 0xF4) high_ = 0x8F;
    } else {
      return static_cast<std::size_t>(p - begin);
    }
    ++p;
  }
  return std::string_view::npos;
}

std::uint64_t FirstLineNotUtf8::LineEnds(std::string_view piece) const {
  // Every CR ends a line, and every LF but one right after a CR. Searched
  // for, not compared byte by byte: lines are long and line ends few.
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (after_cr_ && p < end && *p == '\n') ++p;
  std::uint64_t ends = 0;
  while (p < end) {
    const char* const lf = Find(p, end, '\n');
    for (const char* cr = Find(p, lf, '\r'); cr != lf; cr = Find(cr + 1, lf, '\r')) ++ends;
    if (lf == end) break;
    if (lf == piece.data() || lf[-1] != '\r') ++ends;
    p = lf + 1;
  }
  return ends;
}

void FirstLineNotUtf8::Feed(std::string_view piece) {
  if (first_bad_ != 0 || piece.empty()) return;
  if (const std::size_t fault = FirstFault(piece); fault != std::string_view::npos) {
    // A line end that cut a character short belongs to the line it ends.
    first_bad_ = lines_ended_ + LineEnds(piece.substr(0, fault)) + 1;
    return;
  }
  lines_ended_ += LineEnds(piece);
  after_cr_ = piece.back() == '\r';
}

std::uint64_t FirstLineNotUtf8::Finish() {
  // A character cut short by the end of the text: its last line, which no
  // line end follows.
  if (first_bad_ == 0 && needed_ > 0) first_bad_ = lines_ended_ + 1;
  return first_bad_;
}

namespace {

bool IsUtf8(std::string_view text) {
  FirstLineNotUtf8 check;
  check.Feed(text);
  return check.Finish() == 0;
}

// Calls character with each code point of well-formed UTF-8 text: its lead
// byte and the byte after it.
template <typename Character>
void ForEachCharacter(std::string_view text, Character character) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    character(lead, length == 1 ? 0 : static_cast<unsigned char>(text[i + 1]), length);
    i += length;
  }
}

bool InLatin1(unsigned char lead, std::size_t length) {
  return length == 1 || (length == 2 && lead <= 0xC3);
}

}  // namespace

std::string Latin1FromUtf8(std::string_view text) {
  if (!IsUtf8(text)) return std::string(text);
  std::string latin1;
  latin1.reserve(text.size());
  ForEachCharacter(text, [&](unsigned char lead, unsigned char next, std::size_t length) {
    if (length == 1) {
      latin1 += static_cast<char>(lead);
    } else if (InLatin1(lead, length)) {
      latin1 += static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F));
    } else {
      latin1 += kSubstitute;
    }
  });
  return latin1;
}

std::optional<std::size_t> CharactersBeyondLatin1(std::string_view text) {
  if (!IsUtf8(text)) return std::nullopt;
  std::size_t beyond = 0;
  ForEachCharacter(text, [&](unsigned char lead, unsigned char, std::size_t length) {
    if (!InLatin1(lead, length)) ++beyond;
  });
  return beyond;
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

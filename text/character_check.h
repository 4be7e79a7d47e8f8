// Checks of the characters in text that travels to or from the host: lines
// that hold the host's substitution character, and text that is not UTF-8.
// Both take text in pieces, as it arrives or as a file is read, with memory
// that does not grow with the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// What the host puts where the target CCSID cannot hold a character: SUB, in
// every ASCII CCSID and in UTF-8.
inline constexpr char kSubstitute = '\x1A';

// Counts the lines of a text that hold kSubstitute at least once. A line runs
// between line ends (CR, LF, or both), so the count is that of the text's
// lines by the rule of Lines.
class SubstitutedLineCount {
 public:
  void Feed(std::string_view piece);
  std::uint64_t Count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
  bool counted_ = false;  // the line under way has been counted
};

// The first line, counted from 1 by the rule of Lines, whose bytes are not
// well-formed UTF-8: a stray continuation byte, an overlong form, a
// surrogate, a value above U+10FFFF, or a sequence that the line's end cuts
// short. Finish ends the text.
class FirstLineNotUtf8 {
 public:
  void Feed(std::string_view piece);
  // The line number, 0 when every line is UTF-8.
  std::uint64_t Finish();

 private:
  // Where in piece the text stops being UTF-8: the byte that no character
  // can start or continue there; npos when it is UTF-8 so far.
  std::size_t FirstFault(std::string_view piece);
  // Line ends in piece by the rule of Lines, a CR before it taken into account.
  std::uint64_t LineEnds(std::string_view piece) const;

  std::uint64_t lines_ended_ = 0;  // line ends before the piece under way
  bool after_cr_ = false;          // the last byte fed was a CR
  std::uint64_t first_bad_ = 0;
  int needed_ = 0;  // continuation bytes still to come in this character
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

// text in Latin-1 when it is well-formed UTF-8, a character above U+00FF
// becoming kSubstitute; any other text as it is.
std::string Latin1FromUtf8(std::string_view text);
// The characters above U+00FF of well-formed UTF-8 text, which
// Latin1FromUtf8 substitutes; nothing for text that is not UTF-8.
std::optional<std::size_t> CharactersBeyondLatin1(std::string_view text);

// The first line of the local file at path that is not UTF-8, counted from
// 1; 0 when none is. The file is read in pieces. Throws what FileReader
// throws.
std::uint64_t FirstLineNotUtf8InFile(const std::string& path);

}  // namespace velmora

// The sequence number and date that the host keeps before the text of each
// source record, and how the lines of a file sent back get theirs: unchanged
// lines keep them, changed and added lines are dated today and numbered
// between their neighbours, as SEU numbers the lines it inserts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/error.h"

namespace velmora {

// SRCSEQ is zoned (6,2) and SRCDAT zoned (6,0), YYMMDD: both travel as their
// six digits, the sequence number first (DIGITS of each).
inline constexpr std::size_t kStampDigits = 12;
// SRCSEQ in hundredths: 9999.99 is the highest sequence number.
inline constexpr std::uint32_t kLastSequence = 999999;
// The step between inserted lines: 0.01.
inline constexpr std::uint32_t kInsertStep = 1;

struct SourceStamp {
  std::uint32_t sequence = 0;  // in hundredths: 150 is 1.50
  std::uint32_t date = 0;      // YYMMDD as a number; 0: never set
  bool operator==(const SourceStamp&) const = default;
};

// The stamp that exactly kStampDigits ASCII digits give; nothing for
// anything else (a negative zoned value arrives as a letter or '}').
std::optional<SourceStamp> ParseStamp(std::string_view digits);
// The 12 digits of a stamp, as the host sends them.
std::string StampText(SourceStamp stamp);

// The workstation's local date as YYMMDD.
std::uint32_t TodayDate();

// A file with more lines than sequence numbers can tell apart at a step of
// 0.01.
class TooManyLinesError : public Error {
 public:
  using Error::Error;
};

struct StampedLines {
  std::vector<SourceStamp> stamps;  // one per line, in order
  bool renumbered = false;          // the numbers of the kept lines could not all stay
};

// The stamps of a file's lines: kept[i] is the stamp of line i when the line
// is one the host holds unchanged, nothing for a line changed or added. A
// kept line keeps its stamp. The lines of each run of others are dated today
// and numbered from the number before them up by kInsertStep (from 0 at the
// start); when a run finds no room below the number after it, or would pass
// kLastSequence, or when no line is kept at all, every line is numbered anew
// from 1.00 by 1.00, each keeping its date (a file of more than 9999 lines by
// 0.10 from 0.10, of more than 99,999 by 0.01 from 0.01). Throws
// TooManyLinesError, naming name, for more than kLastSequence lines.
StampedLines StampLines(const std::vector<std::optional<SourceStamp>>& kept, std::uint32_t today,
                        std::string_view name);

}  // namespace velmora

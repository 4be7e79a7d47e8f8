// Which lines of a text another text keeps: a line diff after Myers' O(ND)
// algorithm in its linear-space form, as GNU diff and Git compute it.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace velmora {

// A line of the second text that the first does not have.
inline constexpr std::size_t kAddedLine = std::numeric_limits<std::size_t>::max();

// The most edits Myers' search looks for between two stretches before it
// settles for the furthest it has come: past it the diff stays correct (each
// line it keeps is the same line, in order) but need not be the shortest,
// and the time stays bounded by the lines times this number.
inline constexpr std::size_t kMaxDiffSearch = 4096;

// For each line of after, the index of the line of before that it keeps, or
// kAddedLine: a longest common subsequence of the two texts, lines compared
// byte for byte, unless the texts differ by more than kMaxDiffSearch edits in
// one stretch. The indexes of kept lines rise with the lines of after. Lines
// that stand in only one of the texts are set aside first, which leaves the
// answer as it is and makes texts that share nothing cost nothing. Memory is
// a few words per line.
std::vector<std::size_t> KeptLines(std::span<const std::string_view> before,
                                   std::span<const std::string_view> after);

}  // namespace velmora

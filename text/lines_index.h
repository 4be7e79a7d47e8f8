// An index beside a Lines list for the look-ups that would otherwise scan it
// from the top for every name asked: the member report's tables hold one
// entry per member, and Get Files asks after every one of them.
#pragma once

#include <string_view>
#include <vector>

#include "text/lines.h"

namespace velmora {

// Answers Find(key) exactly as lines.IndexOf(key) (kWholeLine) or
// lines.IndexOfName(key) (kName) would: the first line whose text, or whose
// name before its first '=', is key without regard to letter case; -1 when
// there is none. It holds a line number per line and nothing of their text;
// lines must outlive it and must not change while it is in use.
class LinesIndex {
 public:
  enum class Key { kWholeLine, kName };

  LinesIndex(const Lines& lines, Key key);

  int Find(std::string_view key) const;

 private:
  std::string_view KeyOf(int line) const;

  const Lines& lines_;
  Key key_;
  // Line numbers ordered by their key, lines of the same key in list order,
  // so that the first of them is the one a scan from the top finds.
  std::vector<int> order_;
};

}  // namespace velmora

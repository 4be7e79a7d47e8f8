// The lines of a local source file as they go to the host with their source
// dates: what the host holds unchanged keeps its sequence number and date,
// found by a line diff against the file's companion (what the host held when
// the file was last fetched or sent), and the rest are dated and numbered
// as StampLines says.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "operations/dates_companion.h"
#include "operations/source_stamp.h"
#include "text/lines.h"

namespace velmora {

struct DatedPlan {
  std::vector<std::string_view> texts;  // each line of the file without its trailing blanks
  std::vector<SourceStamp> stamps;      // its sequence number and date
  bool renumbered = false;              // the member is numbered anew (StampedLines)
};

// The plan for the lines of file (views into it), against companion when
// there is one; lines are compared without their trailing blanks, which the
// host does not keep. Without a companion every line is new: 1.00 by 1.00,
// dated today. Throws TooManyLinesError naming name.
DatedPlan PlanDatedLines(const Lines& file, const Companion* companion, std::uint32_t today,
                         std::string_view name);

}  // namespace velmora

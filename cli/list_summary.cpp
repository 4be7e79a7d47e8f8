// Wording of the lines getfiles and putfiles print about their list.
#include "cli/list_summary.h"

namespace velmora {

std::string HowFarListCame(std::size_t done, std::size_t total, std::string_view done_words) {
  return std::to_string(done) + " of " + std::to_string(total) + " " + std::string(done_words);
}

std::string SummaryCountsEnd(int skipped_count, bool changed_only, int up_to_date_count) {
  std::string end;
  if (skipped_count != 0) end += ", " + std::to_string(skipped_count) + " skipped";
  if (changed_only) end += ", " + std::to_string(up_to_date_count) + " already up to date";
  return end + ")";
}

}  // namespace velmora

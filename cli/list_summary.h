// What getfiles and putfiles print about their list: how far it came when a
// failed item or a cancel stopped it, and the counts its summary line ends
// with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "operations/list_failure.h"

namespace velmora {

// "N of M " followed by done_words ("files sent", "members written").
std::string HowFarListCame(std::size_t done, std::size_t total, std::string_view done_words);

// Returns what run_list returns. When one item fails or a cancel ends the
// list, prints how far it came first ("2 of 5 members written, stopped at
// ORD003") and lets the failure go on.
template <typename RunList>
auto RunListTellingHowFar(std::string_view done_words, RunList&& run_list) {
  try {
    return run_list();
  } catch (const ItemFailedError& stopped) {
    PrintLine(HowFarListCame(stopped.Done(), stopped.Total(), done_words) + ", stopped at " +
              stopped.At());
    throw;
  } catch (const ListCancelledError& cancelled) {
    PrintLine(HowFarListCame(cancelled.Done(), cancelled.Total(), done_words));
    throw;
  }
}

// The end of a summary line after the counts of what moved: ", N skipped"
// when any item was, ", N already up to date" when only changed items were
// asked for, then the closing parenthesis.
std::string SummaryCountsEnd(int skipped_count, bool changed_only, int up_to_date_count);

}  // namespace velmora

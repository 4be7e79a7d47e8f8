// The warnings of the operations about characters the host loses: lines of a
// download that hold its substitution character, and a local file that is not
// UTF-8 about to go under CCSID 1208.
#pragma once

#include <cstdint>
#include <string>

#include "host/as400_connection.h"
#include "operations/progress.h"

namespace velmora {

// Reports kSubstituted for subject when lines (the count of a download's
// lines holding the substitution character) is not 0.
void WarnOfSubstitutes(const ProgressSink& progress, const std::string& subject,
                       std::uint64_t lines);

// Under CCSID 1208, reports kNotUtf8 for subject when first_bad_line, which
// is called only then, gives a line number other than 0.
template <typename FirstBadLine>
void WarnUnlessUtf8(const ProgressSink& progress, const TAS400Connection& connection,
                    const std::string& subject, FirstBadLine first_bad_line) {
  if (connection.Profile.ccsid != kUtf8Ccsid) return;
  if (const std::uint64_t line = first_bad_line(); line != 0) {
    Report(progress, {ProgressStep::kNotUtf8, subject, 0, static_cast<std::size_t>(line)});
  }
}

}  // namespace velmora

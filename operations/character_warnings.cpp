// Warnings of lost characters.
#include "operations/character_warnings.h"

namespace velmora {

void WarnOfSubstitutes(const ProgressSink& progress, const std::string& subject,
                       std::uint64_t lines) {
  if (lines == 0) return;
  Report(progress, {ProgressStep::kSubstituted, subject, 0, static_cast<std::size_t>(lines)});
}

}  // namespace velmora

// Planning the sequence numbers and dates of a file's lines.
#include "operations/dated_plan.h"

#include <optional>

#include "text/line_diff.h"

namespace velmora {
namespace {

// Strips trailing spaces only, not tabs; a line of nothing but spaces becomes an empty view.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

DatedPlan PlanDatedLines(const Lines& file, const Companion* companion, std::uint32_t today,
                         std::string_view name) {
  DatedPlan plan;
  plan.texts.reserve(static_cast<std::size_t>(file.Count()));
  // The texts are views into file, so file must outlive the plan.
  for (int i = 0; i < file.Count(); ++i) plan.texts.push_back(WithoutTrailingBlanks(file.Get(i)));
  // An empty entry marks a line that StampLines must give a new stamp.
  std::vector<std::optional<SourceStamp>> kept(plan.texts.size());
  if (companion) {
    std::vector<std::string_view> held;
    held.reserve(companion->texts.size());
    for (std::string_view text : companion->texts) held.push_back(WithoutTrailingBlanks(text));
    // KeptLines gives, for each file line, the index of its unchanged companion line or
    // kAddedLine. That index selects the stamp because the companion's texts and stamps were
    // filled in step.
    const std::vector<std::size_t> matches = KeptLines(held, plan.texts);
    for (std::size_t line = 0; line < matches.size(); ++line) {
      if (matches[line] != kAddedLine) kept[line] = companion->stamps[matches[line]];
    }
  }
  StampedLines stamped = StampLines(kept, today, name);
  plan.stamps = std::move(stamped.stamps);
  plan.renumbered = stamped.renumbered;
  return plan;
}

}  // namespace velmora

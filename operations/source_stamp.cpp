// Source sequence numbers and dates.
#include "operations/source_stamp.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace velmora {

std::optional<SourceStamp> ParseStamp(std::string_view digits) {
  if (digits.size() != kStampDigits) return std::nullopt;
  std::uint32_t values[2] = {0, 0};
  for (std::size_t i = 0; i < kStampDigits; ++i) {
    const char c = digits[i];
    if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t& value = values[i / 6];
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return SourceStamp{values[0], values[1]};
}

std::string StampText(SourceStamp stamp) {
  char text[kStampDigits + 1];
  std::snprintf(text, sizeof text, "%06u%06u", static_cast<unsigned>(stamp.sequence % 1000000),
                static_cast<unsigned>(stamp.date % 1000000));
  return text;
}

std::uint32_t TodayDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return static_cast<std::uint32_t>((local.tm_year % 100) * 10000 + (local.tm_mon + 1) * 100 +
                                    local.tm_mday);
}

StampedLines StampLines(const std::vector<std::optional<SourceStamp>>& kept, std::uint32_t today,
                        std::string_view name) {
  const std::size_t count = kept.size();
  if (count > kLastSequence) {
    throw TooManyLinesError(std::string(name) + " has " + std::to_string(count) +
                            " lines, more than the " + std::to_string(kLastSequence) +
                            " that sequence numbers up to 9999.99 can tell apart.");
  }
  StampedLines result;
  result.stamps.resize(count);
  const bool any_kept =
      std::any_of(kept.begin(), kept.end(), [](const auto& stamp) { return stamp.has_value(); });
  bool room = true;
  std::uint64_t before = 0;  // the number before the line under way
  for (std::size_t line = 0; line < count && room;) {
    if (kept[line]) {
      result.stamps[line] = *kept[line];
      before = kept[line]->sequence;
      ++line;
      continue;
    }
    std::size_t end = line;
    while (end < count && !kept[end]) ++end;
    const std::uint64_t last = before + (end - line) * std::uint64_t{kInsertStep};
    const std::uint64_t after = end < count ? kept[end]->sequence : kLastSequence + 1;
    room = last < after;
    for (; line < end; ++line) {
      before += kInsertStep;
      result.stamps[line] = {static_cast<std::uint32_t>(before), today};
    }
  }
  if (any_kept && room) return result;
  // Numbered anew: by 1.00 as the host numbers a member, by a tenth or a
  // hundredth when that would pass 9999.99.
  const std::uint32_t step = count <= kLastSequence / 100  ? 100
                             : count <= kLastSequence / 10 ? 10
                                                           : 1;
  for (std::size_t line = 0; line < count; ++line) {
    result.stamps[line] = {static_cast<std::uint32_t>((line + 1) * step),
                           kept[line] ? kept[line]->date : today};
  }
  result.renumbered = any_kept;
  return result;
}

}  // namespace velmora

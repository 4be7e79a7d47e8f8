// Reading the member description report.
#include "operations/member_report.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_rules.h"

namespace velmora {
namespace {

constexpr std::size_t kValueColumn = 61;
constexpr std::size_t kMemberWidth = 15;
// A member's description holds up to 50 characters, all printed from column
// 61. A width of 40 once cut longer ones, and a round trip through Get Files
// and Put Files then shortened them on the host.
constexpr std::size_t kTextWidth = 50;
constexpr std::size_t kTypeWidth = 10;

std::string_view ValueAt(std::string_view line, std::size_t width) {
  return Trim(FixedField(line, kValueColumn, width));
}

void AddEntry(Lines& table, std::string_view member, std::string_view value) {
  std::string entry;
  entry.reserve(member.size() + 1 + value.size());
  entry.append(member).append("=").append(value);
  table.Add(entry);
}

}  // namespace

void ParseMemberReport(const Lines& report, Lines& member_names, Lines& member_texts,
                       Lines& member_types) {
  std::string member;
  for (int i = 0; i < report.Count(); ++i) {
    std::string_view line = report.Get(i);
    if (MarkerPos(line, ": MBR") != 0) {
      member = ValueAt(line, kMemberWidth);
      member_names.Add(member);
    }
    if (MarkerPos(line, ": TEXT") != 0 && !member.empty()) {
      AddEntry(member_texts, member, ValueAt(line, kTextWidth));
    }
    // The source type's line is known by its label only, which is in the
    // host's language: Italian or English.
    const bool type_line =
        MarkerPos(line, "Tipo origine") != 0 || MarkerPos(line, "Source type") != 0;
    if (type_line && !member.empty()) {
      AddEntry(member_types, member, ValueAt(line, kTypeWidth));
    }
  }
}

}  // namespace velmora

// The member chooser's rules: the filter, the sort and the choice.
#include "form/member_chooser.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "form/main_form.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// Each start position where part still fits is tried in turn, comparing a slice of part's length.
// An empty part is tried once, at position 0.
bool HoldsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (SameTextIgnoringCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

// Digits of any length, so that no count overflows: without leading zeros
// the longer is the larger, and of two as long the first differing digit
// decides.
int CompareCounts(std::string_view a, std::string_view b) {
  // Leading zeros go first, so that "007" and "12" become "7" and "12": the lengths 1 and 2 then
  // decide, giving -1. An all-zero count such as "000" becomes empty: min turns npos into the
  // size. It then equals "0".
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Two counts of equal length compare digit by digit, which for digits is numeric order. The sign
  // is what counts, not the value.
  return a.compare(b);
}

// The ordering of the set in WithMembersAdded. Names that differ only in letter case fall on one
// key, so a repeat is found whatever its case.
struct IgnoringCase {
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareTextIgnoringCase(a, b) < 0;
  }
};

}  // namespace

// Column indices follow kChooserColumns. The reference points into row, so row must outlive it.
// Any column from 6 on throws out_of_range.
const std::string& CellText(const MemberRow& row, std::size_t column) {
  switch (column) {
    case 0:
      return row.state;
    case 1:
      return row.name;
    case 2:
      return row.type;
    case 3:
      return row.records;
    case 4:
      return row.changed;
    case 5:
      return row.text;
    default:
      throw std::out_of_range("no such column");
  }
}

// The type, record count and change date are never searched.
bool MatchesFilter(const MemberRow& row, std::string_view filter) {
  return HoldsIgnoringCase(row.state, filter) || HoldsIgnoringCase(row.name, filter) ||
         HoldsIgnoringCase(row.text, filter);
}

int CompareCells(const MemberRow& a, const MemberRow& b, std::size_t column) {
  const std::string& first = CellText(a, column);
  const std::string& second = CellText(b, column);
  // Dates in YYYY-MM-DD order correctly when compared as text.
  if (column != kRecordsColumn) return CompareTextIgnoringCase(first, second);
  if (first.empty() || second.empty()) {
    // Only one side is empty here, and the empty one sorts after. An empty first gives 1 - 0 = 1.
    // An empty second gives -1.
    return static_cast<int>(first.empty()) - static_cast<int>(second.empty());
  }
  return CompareCounts(first, second);
}

void MemberChooser::SortBy(std::size_t column) {
  // The column is checked before any state changes, so a bad click leaves the sort as it was.
  if (column >= kChooserColumns.size()) throw std::out_of_range("no such column");
  // A different column, or the first click, starts ascending. The same column flips the direction.
  // SortBy(1) gives ascending, SortBy(1) again descending, then SortBy(3) ascending.
  ascending_ = sort_column_ != column || !ascending_;
  sort_column_ = column;
}

std::vector<std::size_t> MemberChooser::Shown() const {
  std::vector<std::size_t> shown;
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    if (MatchesFilter(rows_[index], filter_)) shown.push_back(index);
  }
  // Without a sort column, the matching rows keep the report's order.
  if (!sort_column_) return shown;
  const std::size_t column = *sort_column_;
  // stable_sort keeps rows that compare equal in report order.
  std::stable_sort(shown.begin(), shown.end(), [&](std::size_t left, std::size_t right) {
    const MemberRow& a = rows_[left];
    const MemberRow& b = rows_[right];
    // Empty record counts are placed last before the direction is applied. Without this, a
    // descending sort would reverse CompareCells and bring them to the top.
    if (column == kRecordsColumn && a.records.empty() != b.records.empty()) {
      return b.records.empty();
    }
    const int order = CompareCells(a, b, column);
    return ascending_ ? order < 0 : order > 0;
  });
  return shown;
}

std::vector<std::string> MemberChooser::ChosenNames(
    const std::vector<std::size_t>& selected) const {
  // Duplicate indices collapse. Selected rows that the filter hides are dropped, since only
  // Shown() is walked.
  const std::set<std::size_t> wanted(selected.begin(), selected.end());
  std::vector<std::string> names;
  for (const std::size_t index : Shown()) {
    if (wanted.contains(index)) names.push_back(rows_[index].name);
  }
  return names;
}

std::string WithMembersAdded(std::string_view list, const std::vector<std::string>& names) {
  const std::vector<std::string> lines = FieldLines(list);
  std::set<std::string_view, IgnoringCase> present;
  // The views point into lines and names, which both live for the whole call.
  for (const std::string& line : lines) present.insert(Trim(line));
  std::string text(list);
  for (const std::string& name : names) {
    const std::string_view member = Trim(name);
    // Blank names are skipped. A failed insert means the list, or an earlier name in names,
    // already holds the member.
    if (member.empty() || !present.insert(member).second) continue;
    // A newline is added only when the text does not already end with one. So "A" and "A\n" both
    // become "A\nB".
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += member;
  }
  return text;
}

}  // namespace velmora

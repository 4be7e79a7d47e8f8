// The member chooser that "Elenca" opens, without a toolkit: its columns and
// captions, the filter and the sort of its rows, which names a choice gives,
// and how they join the Get Files member list. Both views show a
// MemberChooser and ask it what to show.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One member as the chooser shows it: the host's text with its control
// characters made visible.
struct MemberRow {
  std::string state;  // which side changed, as StateWord says it
  std::string name;
  std::string type;     // source type; empty when the report gives none
  std::string records;  // number of records, digits; empty when not given
  std::string changed;  // last change date, YYYY-MM-DD; empty when not given
  std::string text;     // description

  bool operator==(const MemberRow&) const = default;
};

// Each column is as wide as its caption, with the room of the sort mark,
// and its widest cell; the last takes what is left of the chooser's width.
struct ChooserColumn {
  std::string_view caption;
  bool right_aligned;
};

// The columns, left to right, in the order of MemberRow's fields.
inline constexpr std::array<ChooserColumn, 6> kChooserColumns = {{
    {"Stato", false},
    {"Membro", false},
    {"Tipo", false},
    {"Record", true},
    {"Modificato", false},
    {"Descrizione", false},
}};
inline constexpr std::size_t kRecordsColumn = 3;

inline constexpr std::string_view kChooserFilterCaption = "Filtro:";
inline constexpr std::string_view kChooserAddCaption = "Aggiungi";
inline constexpr std::string_view kChooserCancelCaption = "Annulla";
// The chooser's outer size at 96 DPI, also its smallest.
inline constexpr int kChooserWidth = 680;
inline constexpr int kChooserHeight = 360;

// The text of a row's cell; column from 0, as in kChooserColumns.
const std::string& CellText(const MemberRow& row, std::size_t column);

// Whether the state, the name or the description holds filter, letter case
// ignored as the host ignores it; every row matches an empty filter.
bool MatchesFilter(const MemberRow& row, std::string_view filter);

// Negative, zero or positive as a sorts before, with or after b in column,
// ascending: the records as numbers, every number before an empty count;
// the other columns as text, letter case ignored.
int CompareCells(const MemberRow& a, const MemberRow& b, std::size_t column);

class MemberChooser {
 public:
  explicit MemberChooser(std::vector<MemberRow> rows) : rows_(std::move(rows)) {}

  const std::vector<MemberRow>& Rows() const { return rows_; }

  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  // A click on a column's header: sorted by it ascending, by the same
  // column again descending, and so on. Rows that compare equal keep the
  // report's order, and empty record counts stay last either way.
  void SortBy(std::size_t column);
  // The column sorted by; none while the rows are in the report's order.
  std::optional<std::size_t> SortColumn() const { return sort_column_; }
  bool Ascending() const { return ascending_; }

  // The rows shown, as indices into Rows(), in the order shown.
  std::vector<std::size_t> Shown() const;
  // The names of the rows selected (indices into Rows()) that are shown, in
  // the order shown.
  std::vector<std::string> ChosenNames(const std::vector<std::size_t>& selected) const;

 private:
  std::vector<MemberRow> rows_;
  std::string filter_;
  std::optional<std::size_t> sort_column_;
  bool ascending_ = true;
};

// list, the text of the member list, with the names appended after its
// lines, one a line, in their order; a name the list already holds, or that
// comes again, is left out (blanks around it and letter case ignored, as the
// host ignores them).
std::string WithMembersAdded(std::string_view list, const std::vector<std::string>& names);

}  // namespace velmora

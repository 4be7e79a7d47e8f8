// The checks of a CSV file against the fields of the physical file it is
// for, made before anything is sent: its header line names the fields in
// their order, and every value fits its field as CPYFRMIMPF reads it
// (DECPNT(*PERIOD), DATFMT(*ISO), TIMFMT(*ISO)).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "operations/field_layout.h"
#include "text/csv.h"

namespace velmora {

// What is wrong with value as the value of field, as a phrase ("\"12.345\"
// has 3 decimals, more than the 2 of the field"); nothing when it fits.
// Character values count characters, under UTF-8 (utf8) code points, and
// may not hold a line end, which a text transfer would take for the end of
// a record. Numbers: an optional sign, digits, an optional '.' and digits,
// blanks around them allowed; packed and zoned values within the field's
// digits and decimals, binary ones within the range of their bytes,
// floating point ones with an optional exponent. Dates YYYY-MM-DD, times
// HH.MM.SS, timestamps YYYY-MM-DD-HH.MM.SS with up to 12 fraction digits,
// each a real day and time.
std::optional<std::string> ValueProblem(const Field& field, std::string_view value, bool utf8);

// Whether value fits field by the rules of ValueProblem, found without
// making its words: the test of every value of a file, of which only a value
// that fails needs ValueProblem.
bool ValueFits(const Field& field, std::string_view value, bool utf8);

// What is wrong with header as the names of layout's fields, in order
// (blanks around a name and letter case do not count): the first name that
// differs, or the first one missing or too many. file names the physical
// file in the phrase. A UTF-8 byte order mark before the first name is no
// part of it.
std::optional<std::string> HeaderProblem(const FieldLayout& layout, const CsvRecord& header,
                                         const std::string& file);

// A CSV file that does not fit the file it is for: what() names the file,
// the line and what is wrong.
class CsvCheckError : public Error {
 public:
  using Error::Error;
};

// The records of a CSV file checked one after the other as they are read:
// the first is the header, every later one must have a value for each field
// and each value must fit its field. Empty lines are skipped. Throws
// CsvCheckError naming csv_name and the line of the first record that does
// not fit.
class CsvFileCheck {
 public:
  CsvFileCheck(const FieldLayout& layout, std::string file, std::string csv_name, bool utf8)
      : layout_(layout), file_(std::move(file)), csv_name_(std::move(csv_name)), utf8_(utf8) {}

  void Check(const CsvRecord& record);
  // The records come from the middle of the file, whose header another
  // check read.
  void HeaderRead() { header_seen_ = true; }
  // The end of the file; throws when it had no header line.
  void Finish() const;
  std::uint64_t RecordCount() const { return records_; }

 private:
  const FieldLayout& layout_;
  std::string file_;
  std::string csv_name_;
  bool utf8_;
  bool header_seen_ = false;
  std::uint64_t records_ = 0;
};

}  // namespace velmora

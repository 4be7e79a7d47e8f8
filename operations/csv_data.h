// The CSV form of a physical file's data: the host commands that read its
// layout and copy its records to and from delimited text in QTEMP, the text
// of LIB/FILE.CSV made from the host's delimited records as they arrive,
// and the delimited records made from LIB/FILE.CSV as they are sent. All of
// it streams, a record at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "operations/field_layout.h"
#include "operations/field_values.h"
#include "text/character_check.h"
#include "text/csv.h"
#include "text/file_piece_reader.h"
#include "text/local_file.h"

namespace velmora {

// The work files in the session's QTEMP: DSPFFD's outfile, the delimited
// records, CPYFRMIMPF's error records and the copy of the file that takes
// them before the member is replaced from it.
inline constexpr std::string_view kLayoutFile = "VLMFFD";
inline constexpr std::string_view kDelimitedFile = "VLMCSV";
inline constexpr std::string_view kErrorFile = "VLMERR";
inline constexpr std::string_view kCopyFile = "VLMCPY";

// The longest record a physical file can have, and so the longest line of
// delimited text the work files hold.
inline constexpr int kMaxRecordLength = 32766;

// lib and file follow the host's naming rule: they go into the commands as
// they are.
std::string LayoutCommand(std::string_view lib, std::string_view file);
// A program-described work file in QTEMP of record_length.
std::string CreateWorkFileCommand(std::string_view name, int record_length);
std::string DeleteWorkFileCommand(std::string_view name);
// The member FILE of LIB/FILE into the delimited work file: ';' between
// fields, '"' around character values and doubled inside, '.' as decimal
// point, trailing blanks dropped and leading ones kept (RMVBLANK's default
// would drop them), ISO dates and times.
std::string ExportCommand(std::string_view lib, std::string_view file);
// A copy of LIB/FILE in QTEMP, its members without records.
std::string DuplicateCommand(std::string_view lib, std::string_view file);
// The delimited work file into member FILE of the copy, by the rules of
// ExportCommand, blanks kept as sent, refused records to the error file.
std::string ImportCommand(std::string_view file);
// The copy's records replace those of member FILE of LIB/FILE.
std::string CopyBackCommand(std::string_view lib, std::string_view file);
// Empties member FILE of LIB/FILE: CPYF skips an empty from-member rather
// than replace the to-member with it.
std::string ClearCommand(std::string_view lib, std::string_view file);

// The text of LIB/FILE.CSV made from the host's delimited records as a text
// transfer brings them: a header line of the field names, then each record
// with ';' between its values, the character values in quotes, CR LF after
// each line. Throws Error naming member_path when a record has not a value
// for each field, which would leave the file's columns under the wrong
// names.
class CsvDownloadText {
 public:
  CsvDownloadText(const FieldLayout& layout, std::string member_path);

  // Hands the bytes made from text to out, in one or more calls.
  template <typename Out>
  void Feed(std::string_view text, Out&& out) {
    reader_.Feed(text, [&](const CsvRecord& record) { out(Line(record)); });
  }
  template <typename Out>
  void Finish(Out&& out) {
    reader_.Finish([&](const CsvRecord& record) { out(Line(record)); });
  }

  // The header line, which comes first.
  const std::string& Header() const { return header_; }
  std::uint64_t RecordCount() const { return records_; }

 private:
  std::string_view Line(const CsvRecord& record);

  const FieldLayout& layout_;
  std::string member_path_;
  std::string header_;
  std::string line_;
  CsvReader reader_;
  std::uint64_t records_ = 0;
};

// Reads csv_path through the checks of CsvFileCheck; returns its count of
// records. Throws CsvCheckError, and FileError when the file cannot be read;
// a text that breaks the rules of the format is a CsvCheckError naming the
// file and the line. characters, when given, is fed every byte read, so that
// one read of the file serves the warning of text that is not UTF-8 too.
// With more than one processor the file is checked in pieces on several
// threads first, and read in order only when a piece fails, for the fault's
// words and line.
std::uint64_t CheckCsvFile(const std::string& csv_path, const FieldLayout& layout,
                           const std::string& file, const std::string& csv_name, bool utf8,
                           FirstLineNotUtf8* characters = nullptr);

// The records of a CSV file that CheckCsvFile passed, header and empty lines
// left out, as the delimited text that ImportCommand reads: ';' between
// values, CR LF after each record, character values in quotes without their
// trailing blanks, a blank for an empty one (two quotes with nothing between
// are a null, which the host refuses for a field that is not null-capable),
// the other values without the blanks around them. Throws FileError, and
// CsvError for text that changed since it was checked.
class CsvUploadText {
 public:
  CsvUploadText(const std::string& csv_path, const FieldLayout& layout);

  // Fills the start of buffer and returns the count of bytes; 0 at the end.
  std::size_t Read(std::span<char> buffer);
  std::uint64_t RecordCount() const { return records_; }

 private:
  // Appends the delimited form of record to pending.
  void Add(const CsvRecord& record, std::string& pending);

  FilePieceReader file_;
  const FieldLayout& layout_;
  CsvReader reader_;
  bool header_seen_ = false;
  std::uint64_t records_ = 0;
};

}  // namespace velmora

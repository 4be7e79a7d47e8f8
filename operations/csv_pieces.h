// The checks of a CSV file on several threads: the file is cut into pieces
// of whole records, each checked on its own by CsvFileCheck. A quote can
// hide a line end, so a piece ends at a line feed with an even count of
// quotes since the piece began: in text that keeps the rules of the format
// that is where a record ends, and a piece that breaks them fails its own
// check. Whatever fails, the answer is nothing, and the check of the whole
// file in order names the first fault with its line, as it alone can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "operations/field_layout.h"
#include "text/character_check.h"

namespace velmora {

struct CsvPieces {
  std::size_t size = 256 * 1024;  // bytes read for each piece
  unsigned threads = 2;           // the threads that check them
};

// The count of records of csv_path when every piece passes CsvFileCheck;
// nothing when one does not, or when the file has no line feed for a cut
// within a piece's size (a file whose lines end in CR alone, a value with
// a line end longer than a piece). characters, when given, is fed every
// byte of the file in order. Memory is a few pieces per thread. Throws
// FileError when the file cannot be read.
std::optional<std::uint64_t> CheckCsvFileInPieces(
    const std::string& csv_path, const FieldLayout& layout, const std::string& file,
    const std::string& csv_name, bool utf8, FirstLineNotUtf8* characters, const CsvPieces& pieces);

}  // namespace velmora

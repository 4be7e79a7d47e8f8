// The fields of a physical file, read from the outfile that DSPFFD writes
// (record format QWHDRFFD of the model file QSYS/QADSPFFD) as a text transfer
// brings it, and what they mean for moving the file's records: which fields
// a text transfer moves safely and how wide a CSV line of the file can get.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/error.h"

namespace velmora {

struct Field {
  std::string name;  // WHFLDE, the external field name
  char type = 'A';   // WHFLDT, the DDS data type: A, P, S, B, F, H, L, T, Z, G, J, E, O, 5
  int bytes = 0;     // WHFLDB, the field's length in the record
  int digits = 0;    // WHFLDD, for the numeric types
  int decimals = 0;  // WHFLDP, for the numeric types
  std::string text;  // WHFTXT, the field's description
};

using FieldLayout = std::vector<Field>;

// A layout that came through damaged, or that no file of fields would have;
// the message says which record and what is wrong with it.
class FieldLayoutError : public Error {
 public:
  using Error::Error;
};

// The outfile's records as a text transfer gives them, one a line, trailing
// blanks dropped. Only its character columns and its zoned columns are read:
// zoned digits are the EBCDIC digits, which every CCSID has and every text
// transfer keeps, while its packed and binary columns (WHCSID among them)
// would come as arbitrary characters. Columns count characters: under UTF-8
// (utf8) a character may take more than one byte. A packed byte that turned
// into a line end splits a record, which the checks catch: every record must
// carry digits where the zoned columns are, the fields must follow each other
// in the record (WHFOBO) and their count must be WHFLDN. Throws
// FieldLayoutError.
FieldLayout ParseFieldLayout(std::string_view outfile_text, bool utf8);

// The data type's name in a message: "packed decimal", "date".
std::string TypeName(char type);
// The data type as DSPFFD prints it: PACKED, ZONED, CHAR, DATE.
std::string TypeKeyword(char type);
// The length DSPFFD shows: digits for packed, zoned and binary fields, the
// length in bytes for the others (characters for graphic fields).
int DisplayLength(const Field& field);

// Whether the host's text transfer converts the field's bytes as the
// characters they are: character fields (DBCS ones too), zoned decimal,
// date, time and timestamp. Packed, binary, floating point, hexadecimal,
// binary character and graphic fields hold bytes that are no characters of
// the file's CCSID.
bool MovesAsText(char type);
// The first field that a text transfer cannot move safely, if any.
const Field* FirstFieldNotMovedAsText(const FieldLayout& layout);

// Why file (LIB/FILE) cannot move in text mode, naming field, the first
// that a text transfer cannot move, with its type.
std::string TextTransferRefusal(const std::string& file, const Field& field);

// The character kinds of field, whose CSV values are put in quotes.
bool IsCharacterType(char type);

// The longest line of the file's records as CPYTOIMPF writes them with ';'
// between fields and quotes around character values: every character value
// wholly made of quotes, every number with its sign and decimal point.
int LongestCsvLine(const FieldLayout& layout);

}  // namespace velmora

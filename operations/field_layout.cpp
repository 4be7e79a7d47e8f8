// Reading DSPFFD's outfile and the rules of the data types.
//
// The outfile's columns read, counted from 1 (a printout of QADSPFFD's
// layout; IBM adds columns at the end of the record only):
//
//   120-124 WHFLDN  zoned (5,0)  number of fields in the format
//   140-149 WHFLDE  char 10      external field name
//   150-154 WHFOBO  zoned (5,0)  output buffer position
//   160-164 WHFLDB  zoned (5,0)  field length in bytes
//   165-166 WHFLDD  zoned (2,0)  number of digits
//   167-168 WHFLDP  zoned (2,0)  decimal positions
//   169-218 WHFTXT  char 50      field text description
//   322     WHFLDT  char 1       field type
#include "operations/field_layout.h"

#include <algorithm>

#include "text/line_stream.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// first is the 1-based character position of the column; width is counted in characters.
struct Column {
  const char* name;
  std::size_t first;  // counted from 1
  std::size_t width;
};

constexpr Column kFieldCount{"WHFLDN", 120, 5};
constexpr Column kName{"WHFLDE", 140, 10};
constexpr Column kPosition{"WHFOBO", 150, 5};
constexpr Column kBytes{"WHFLDB", 160, 5};
constexpr Column kDigits{"WHFLDD", 165, 2};
constexpr Column kDecimals{"WHFLDP", 167, 2};
constexpr Column kText{"WHFTXT", 169, 50};
constexpr Column kType{"WHFLDT", 322, 1};

// In UTF-8 a continuation byte (10xxxxxx) does not begin a character; without UTF-8 every byte
// does.
bool StartsCharacter(char c, bool utf8) {
  return !utf8 || (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The byte where character number `characters` (counted from 0) of text
// begins, or text's size when text is shorter.
std::size_t ByteOfCharacter(std::string_view text, std::size_t characters, bool utf8) {
  if (!utf8) return std::min(characters, text.size());
  std::size_t at = 0;
  // Counts the bytes that begin characters. In "aé b", where é takes two bytes, character 2 (the
  // space) begins at byte 3.
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (StartsCharacter(text[at], utf8) && seen++ == characters) return at;
  }
  return at;
}

class OutfileRecord {
 public:
  OutfileRecord(std::string_view line, std::size_t number, bool utf8)
      : line_(line), number_(number), utf8_(utf8) {}

  // Both the start and the width are measured in characters, so UTF-8 text finds the same columns.
  // A record shorter than the column gives a shorter or empty view.
  std::string_view Text(const Column& column) const {
    const std::size_t from = ByteOfCharacter(line_, column.first - 1, utf8_);
    const std::string_view rest = line_.substr(from);
    return rest.substr(0, ByteOfCharacter(rest, column.width, utf8_));
  }

  // The column must hold exactly width ASCII digits, so blanks, a short record or a multibyte
  // character all count as damaged. "00012" gives 12, and five digits always fit an int.
  int Number(const Column& column) const {
    const std::string_view digits = Text(column);
    if (digits.size() != column.width ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw Damaged(std::string(column.name) + " holds \"" + std::string(digits) +
                    "\", not the digits of a number");
    }
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
  }

  FieldLayoutError Damaged(const std::string& what) const {
    return FieldLayoutError("record " + std::to_string(number_) + ": " + what);
  }

 private:
  std::string_view line_;
  std::size_t number_;
  bool utf8_;
};

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  LineSplitter splitter;
  splitter.Feed(text, [&](std::string_view line, bool) { lines.push_back(line); });
  return lines;
}

}  // namespace

// The first record sets the field count, and every later record must repeat it. next_position is
// one past the previous field's last byte: after a field at 1 of 10 bytes it is 11, so a field
// starting at 8 is damaged, while gaps are allowed.
FieldLayout ParseFieldLayout(std::string_view outfile_text, bool utf8) {
  const std::vector<std::string_view> lines = LinesOf(outfile_text);
  if (lines.empty()) throw FieldLayoutError("no record: the file has no fields");
  FieldLayout layout;
  int field_count = 0;
  int next_position = 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const OutfileRecord record(lines[i], i + 1, utf8);
    const int count = record.Number(kFieldCount);
    if (i == 0) {
      field_count = count;
    } else if (count != field_count) {
      throw record.Damaged("WHFLDN gives " + std::to_string(count) + " fields, the first record " +
                           std::to_string(field_count));
    }
    Field field;
    field.name = std::string(Trim(record.Text(kName)));
    if (field.name.empty()) throw record.Damaged("WHFLDE holds no field name");
    const int position = record.Number(kPosition);
    if (position < next_position) {
      throw record.Damaged("field " + field.name + " begins at " + std::to_string(position) +
                           ", inside the field before it");
    }
    field.bytes = record.Number(kBytes);
    field.digits = record.Number(kDigits);
    field.decimals = record.Number(kDecimals);
    field.text = std::string(Trim(record.Text(kText)));
    const std::string_view type = record.Text(kType);
    // The type must be one non-blank byte; a multibyte UTF-8 character fails here too.
    if (type.size() != 1 || type == " ") throw record.Damaged("WHFLDT holds no field type");
    field.type = type.front();
    next_position = position + field.bytes;
    layout.push_back(std::move(field));
  }
  // The number of records must equal the field count WHFLDN gives.
  if (static_cast<int>(layout.size()) != field_count) {
    throw FieldLayoutError(std::to_string(layout.size()) + " records for the " +
                           std::to_string(field_count) + " fields that WHFLDN gives");
  }
  return layout;
}

// An unknown type gives "of type X", so that sentences such as TextTransferRefusal's "is " + name
// still read.
std::string TypeName(char type) {
  switch (type) {
    case 'A':
      return "character";
    case 'P':
      return "packed decimal";
    case 'S':
      return "zoned decimal";
    case 'B':
      return "binary";
    case 'F':
      return "floating point";
    case 'H':
      return "hexadecimal";
    case 'L':
      return "date";
    case 'T':
      return "time";
    case 'Z':
      return "timestamp";
    case 'G':
      return "graphic";
    case 'J':
      return "DBCS-only";
    case 'E':
      return "DBCS-either";
    case 'O':
      return "DBCS-open";
    case '5':
      return "binary character";
    default:
      return std::string("of type ") + type;
  }
}

// An unknown type is returned as its own letter.
std::string TypeKeyword(char type) {
  switch (type) {
    case 'A':
      return "CHAR";
    case 'P':
      return "PACKED";
    case 'S':
      return "ZONED";
    case 'B':
      return "BINARY";
    case 'F':
      return "FLOAT";
    case 'H':
      return "HEX";
    case 'L':
      return "DATE";
    case 'T':
      return "TIME";
    case 'Z':
      return "TIMESTAMP";
    case 'G':
      return "GRAPHIC";
    case 'J':
      return "ONLY";
    case 'E':
      return "EITHER";
    case 'O':
      return "OPEN";
    case '5':
      return "BINCHAR";
    default:
      return std::string(1, type);
  }
}

// Packed, zoned and binary fields show their digits, graphic fields take two bytes per character,
// and every other type shows its byte length.
int DisplayLength(const Field& field) {
  switch (field.type) {
    case 'P':
    case 'S':
    case 'B':
      return field.digits;
    case 'G':
      return field.bytes / 2;
    default:
      return field.bytes;
  }
}

// Packed, binary, float, hexadecimal, graphic, binary character and any unknown type fall to
// false.
bool MovesAsText(char type) {
  switch (type) {
    case 'A':
    case 'J':
    case 'E':
    case 'O':
    case 'S':
    case 'L':
    case 'T':
    case 'Z':
      return true;
    default:
      return false;
  }
}

// The result points into layout, at the first such field in order, or is nullptr when every field
// moves as text.
const Field* FirstFieldNotMovedAsText(const FieldLayout& layout) {
  const auto found = std::find_if(layout.begin(), layout.end(),
                                  [](const Field& field) { return !MovesAsText(field.type); });
  return found == layout.end() ? nullptr : &*found;
}

std::string TextTransferRefusal(const std::string& file, const Field& field) {
  return file + " cannot be moved as text: its field " + field.name + " is " +
         TypeName(field.type) +
         ", whose bytes a text transfer corrupts. The CSV format moves it safely.";
}

bool IsCharacterType(char type) {
  switch (type) {
    case 'A':
    case 'J':
    case 'E':
    case 'O':
    case 'G':
    case 'H':
    case '5':
      return true;
    default:
      return false;
  }
}

// Starts with one comma between each pair of fields and adds each field's widest CSV value.
// Character fields allow every byte doubled plus two quotes. For a CHAR 10 field and a PACKED 7
// field this gives 1 + 22 + 10 = 33; an empty layout gives 0.
int LongestCsvLine(const FieldLayout& layout) {
  int longest = layout.empty() ? 0 : static_cast<int>(layout.size()) - 1;
  for (const Field& field : layout) {
    if (IsCharacterType(field.type)) {
      longest += 2 * field.bytes + 2;
      continue;
    }
    switch (field.type) {
      case 'P':
      case 'S':
        longest += field.digits + 3;
        break;
      case 'B':
        longest += 21;
        break;
      case 'F':
        longest += 32;
        break;
      case 'Z':
        longest += 32;
        break;
      default:
        longest += std::max(field.bytes, 10);
        break;
    }
  }
  return longest;
}

}  // namespace velmora

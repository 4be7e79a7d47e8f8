// The checks of CSV values against the fields they are for.
#include "operations/field_values.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/csv_scan.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// The most bytes of a value that a message quotes. Shown cuts a longer value here and adds "...",
// and under UTF-8 it moves the cut back so that no character is split.
constexpr std::size_t kShownValue = 40;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A UTF-8 continuation byte has the form 10xxxxxx, so counting only the other bytes counts code
// points. For "é", the bytes C3 A9 count as 1.
bool ContinuesCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The value in quotes as a message shows it, a long one cut short.
std::string Shown(std::string_view value, bool utf8) {
  // A 45-byte value whose byte 40 continues a character, with its lead byte at 39, is cut at 39.
  // The message then shows 39 bytes followed by "...".
  std::size_t cut = value.size();
  if (cut > kShownValue) {
    cut = kShownValue;
    while (utf8 && cut > 0 && ContinuesCharacter(value[cut])) --cut;
  }
  std::string shown(1, '"');
  shown.append(value.substr(0, cut));
  if (cut < value.size()) shown.append("...");
  shown += '"';
  return shown;
}

// "1 decimal", "3 decimals".
std::string Counted(std::size_t count, const std::string& thing) {
  // The plural adds a plain "s", so thing must be a word that takes one.
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string_view WithoutBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// whole and fraction are views into the text given to ParseDecimal and are valid only while that
// text lives.
struct Decimal {
  bool negative = false;
  std::string_view whole;     // the digits before the point, leading zeros dropped
  std::string_view fraction;  // the digits after it
};

// One pass over the text: this runs for every numeric value of a file.
std::optional<Decimal> ParseDecimal(std::string_view text) {
  // The text may have an optional sign, then digits, then an optional '.' and more digits.
  // "-007.20" gives negative, whole "7" and fraction "20"; "5." and ".5" are both accepted.
  Decimal number;
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p < end && (*p == '+' || *p == '-')) number.negative = *p++ == '-';
  const char* const whole = p;
  while (p < end && IsDigit(*p)) ++p;
  const char* const whole_end = p;
  const char* fraction = p;
  if (p < end && *p == '.') {
    fraction = ++p;
    while (p < end && IsDigit(*p)) ++p;
  }
  // Anything left after the digits is rejected. So is a number with no digit on either side of the
  // point: "", "-" and "." all fail.
  if (p != end || (whole_end == whole && p == fraction)) return std::nullopt;
  const char* first = whole;
  while (first < whole_end && *first == '0') ++first;
  number.whole = std::string_view(first, static_cast<std::size_t>(whole_end - first));
  number.fraction = std::string_view(fraction, static_cast<std::size_t>(p - fraction));
  return number;
}

// The text is split at its first 'e' or 'E'. The exponent needs at least one digit after an
// optional sign, and the mantissa must pass ParseDecimal. "1.5E-3" passes; "1e" and "e5" fail.
bool IsFloat(std::string_view text) {
  const std::size_t exponent = text.find_first_of("eE");
  if (exponent != std::string_view::npos) {
    std::string_view power = text.substr(exponent + 1);
    if (!power.empty() && (power.front() == '+' || power.front() == '-')) power.remove_prefix(1);
    if (power.empty() || !AllDigits(power)) return false;
    text = text.substr(0, exponent);
  }
  return ParseDecimal(text).has_value();
}

// The caller must have checked that text holds digits in [from, from + count). HasDigitsAndMarks
// does this for every use here.
int Digits(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// A '9' in pattern stands for any digit; every other character of pattern must appear as it is.
bool HasDigitsAndMarks(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? !IsDigit(text[i]) : text[i] != pattern[i]) return false;
  }
  return true;
}

bool IsDate(std::string_view text) {
  if (!HasDigitsAndMarks(text, "9999-99-99")) return false;
  const int year = Digits(text, 0, 4);
  const int month = Digits(text, 5, 2);
  const int day = Digits(text, 8, 2);
  // February allows 29 here, and the leap rule below takes it away: a year divisible by 100 but
  // not by 400, as 1900, has no 29th. Year 0 is refused.
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day < 29 || leap;
}

bool IsTime(std::string_view text) {
  if (!HasDigitsAndMarks(text, "99.99.99")) return false;
  const int hours = Digits(text, 0, 2);
  const int minutes = Digits(text, 3, 2);
  const int seconds = Digits(text, 6, 2);
  // Hour 24 is accepted only as 24.00.00.
  if (hours == 24) return minutes == 0 && seconds == 0;
  return hours < 24 && minutes < 60 && seconds < 60;
}

// The first 19 characters must be a date, a '-' and a time. An optional fraction follows: a '.'
// and 1 to 12 digits, which is why the fraction's size, point included, runs from 2 to 13.
bool IsTimestamp(std::string_view text) {
  if (text.size() < 19 || text[10] != '-' || !IsDate(text.substr(0, 10)) ||
      !IsTime(text.substr(11, 8))) {
    return false;
  }
  const std::string_view fraction = text.substr(19);
  if (fraction.empty()) return true;
  return fraction.front() == '.' && fraction.size() >= 2 && fraction.size() <= 13 &&
         AllDigits(fraction.substr(1));
}

// The range of a binary field of bytes bytes without decimals, as the
// digits of its largest value and of its smallest, negative.
struct BinaryRange {
  std::string_view highest;
  std::string_view lowest;
};

// Up to 2 bytes gives the 16-bit range, up to 4 the 32-bit range, and anything larger the 64-bit
// range. lowest is the magnitude of the most negative value, one more than highest.
BinaryRange BinaryLimits(int bytes) {
  if (bytes <= 2) return {"32767", "32768"};
  if (bytes <= 4) return {"2147483647", "2147483648"};
  return {"9223372036854775807", "9223372036854775808"};
}

// Both sides are digit strings without leading zeros, so a longer string is larger. At equal
// length, text order is number order: "32768" exceeds "32767". A value of -32768 is checked
// against lowest, so it passes.
bool Exceeds(std::string_view digits, std::string_view limit) {
  return digits.size() != limit.size() ? digits.size() > limit.size() : digits > limit;
}

// The checks run in this order: the value must be a number, its decimals must be within the
// field's, and then it must fit the binary range or the whole digits. For 5 digits with 2
// decimals, "1234.5" has 4 digits before the point, more than the 3 allowed.
std::optional<std::string> DecimalProblem(const Field& field, std::string_view value, bool utf8) {
  const std::optional<Decimal> number = ParseDecimal(WithoutBlanks(value));
  if (!number) return Shown(value, utf8) + " is not a number";
  if (static_cast<int>(number->fraction.size()) > field.decimals) {
    return Shown(value, utf8) + " has " + Counted(number->fraction.size(), "decimal") +
           ", more than the " + std::to_string(field.decimals) + " of the field";
  }
  // Binary fields with decimals are held to digits and decimals, like packed and zoned fields.
  if (field.type == 'B' && field.decimals == 0) {
    const BinaryRange range = BinaryLimits(field.bytes);
    if (Exceeds(number->whole, number->negative ? range.lowest : range.highest)) {
      return Shown(value, utf8) + " is outside the range of the field, -" +
             std::string(range.lowest) + " to " + std::string(range.highest);
    }
    return std::nullopt;
  }
  const int whole_digits = field.digits - field.decimals;
  if (static_cast<int>(number->whole.size()) > whole_digits) {
    return Shown(value, utf8) + " has " + Counted(number->whole.size(), "digit") +
           " before the decimal point, more than the " + std::to_string(whole_digits) +
           " of the field";
  }
  return std::nullopt;
}

// Each stop that FindCsvStop finds, other than a quote, counts as a line end. A quote is stepped
// over and the search goes on.
bool HoldsLineEnd(std::string_view value) {
  const char* p = value.data();
  const char* const end = p + value.size();
  // The search stops at quotes too, which a value may hold.
  while ((p = FindCsvStop<false>(p, end)) != end) {
    if (*p != '"') return true;
    ++p;
  }
  return false;
}

// A graphic field holds two bytes per character, so its limit is bytes / 2.
bool CharactersFit(const Field& field, std::string_view value, bool utf8) {
  if (HoldsLineEnd(value)) return false;
  const std::size_t limit =
      static_cast<std::size_t>(field.type == 'G' ? field.bytes / 2 : field.bytes);
  const std::string_view kept = WithoutTrailingBlanks(value);
  // A character takes a byte at least.
  if (kept.size() <= limit) return true;
  // Without UTF-8 each byte is one character, so going over the limit in bytes means going over it
  // in characters.
  if (!utf8) return false;
  std::size_t count = 0;
  for (const char c : kept) count += ContinuesCharacter(c) ? 0 : 1;
  return count <= limit;
}

// What ParseDecimal and DecimalProblem accept, in one pass over the value.
bool NumberFits(const Field& field, std::string_view value) {
  const std::string_view text = WithoutBlanks(value);
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const whole = p;
  while (p < end && *p == '0') ++p;
  const char* const significant = p;
  while (p < end && IsDigit(*p)) ++p;
  const char* const whole_end = p;
  std::size_t decimals = 0;
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    while (p < end && IsDigit(*p)) ++p;
    decimals = static_cast<std::size_t>(p - fraction);
  }
  // As in ParseDecimal, anything trailing is rejected, and so is a number with no whole digits and
  // no decimals, such as ".".
  if (p != end || (whole_end == whole && decimals == 0)) return false;
  if (static_cast<int>(decimals) > field.decimals) return false;
  const auto digits = static_cast<std::size_t>(whole_end - significant);
  if (field.type == 'B' && field.decimals == 0) {
    const BinaryRange range = BinaryLimits(field.bytes);
    return !Exceeds(std::string_view(significant, digits), negative ? range.lowest : range.highest);
  }
  return static_cast<int>(digits) <= field.digits - field.decimals;
}

// Blanks around a name and letter case do not count, so " custno " matches "CUSTNO".
bool SameName(std::string_view a, std::string_view b) {
  return SameTextIgnoringCase(WithoutBlanks(a), WithoutBlanks(b));
}

}  // namespace

// Numeric types do their own blank trimming. Types that are neither numeric, date, time, timestamp
// nor character always fit, as they do in ValueProblem.
bool ValueFits(const Field& field, std::string_view value, bool utf8) {
  switch (field.type) {
    case 'P':
    case 'S':
    case 'B':
      return NumberFits(field, value);
    case 'F':
      return IsFloat(WithoutBlanks(value));
    case 'L':
      return IsDate(WithoutBlanks(value));
    case 'T':
      return IsTime(WithoutBlanks(value));
    case 'Z':
      return IsTimestamp(WithoutBlanks(value));
    default:
      return !IsCharacterType(field.type) || CharactersFit(field, value, utf8);
  }
}

// Trailing blanks are single bytes, so subtracting the bytes they take removes exactly as many
// characters. With UTF-8, "é " is C3 A9 20: 2 characters counted, minus 1 blank, giving 1.
std::optional<std::string> ValueProblem(const Field& field, std::string_view value, bool utf8) {
  if (IsCharacterType(field.type)) {
    // One pass for the line ends and the characters; trailing blanks, each
    // one character, do not count.
    std::size_t count = 0;
    for (const char c : value) {
      if (c == '\r' || c == '\n') {
        return "the value holds a line end, which a text transfer cannot carry";
      }
      count += utf8 && ContinuesCharacter(c) ? 0 : 1;
    }
    count -= value.size() - WithoutTrailingBlanks(value).size();
    const int limit = field.type == 'G' ? field.bytes / 2 : field.bytes;
    if (count > static_cast<std::size_t>(limit)) {
      return Shown(value, utf8) + " has " + Counted(count, "character") + ", more than the " +
             std::to_string(limit) + " of the field";
    }
    return std::nullopt;
  }
  // Every non-character type below therefore sees non-blank text, and an empty value gets its own
  // phrase.
  if (WithoutBlanks(value).empty()) return "the value is empty";
  switch (field.type) {
    case 'P':
    case 'S':
    case 'B':
      return DecimalProblem(field, value, utf8);
    case 'F':
      if (IsFloat(WithoutBlanks(value))) return std::nullopt;
      return Shown(value, utf8) + " is not a number";
    case 'L':
      if (IsDate(WithoutBlanks(value))) return std::nullopt;
      return Shown(value, utf8) + " is not a date in the form YYYY-MM-DD";
    case 'T':
      if (IsTime(WithoutBlanks(value))) return std::nullopt;
      return Shown(value, utf8) + " is not a time in the form HH.MM.SS";
    case 'Z':
      if (IsTimestamp(WithoutBlanks(value))) return std::nullopt;
      return Shown(value, utf8) + " is not a timestamp in the form YYYY-MM-DD-HH.MM.SS.NNNNNN";
    default:
      return std::nullopt;
  }
}

// Names are compared only over the shorter list, and the first mismatch is reported by its 1-based
// position. If all of them match but there are 3 names for 4 fields, the result is "the header
// names 3 fields, F has 4" with the 4th field's name "is missing".
std::optional<std::string> HeaderProblem(const FieldLayout& layout, const CsvRecord& header,
                                         const std::string& file) {
  const std::size_t named = header.fields.size();
  const std::size_t common = std::min(named, layout.size());
  for (std::size_t i = 0; i < common; ++i) {
    std::string_view name = header.fields[i].value;
    // The UTF-8 byte order mark can come only before the first name.
    if (i == 0 && name.starts_with("\xEF\xBB\xBF")) name.remove_prefix(3);
    if (!SameName(name, layout[i].name)) {
      return "field " + std::to_string(i + 1) + " is \"" + std::string(WithoutBlanks(name)) +
             "\" in the header, \"" + layout[i].name + "\" in " + file;
    }
  }
  const std::string counts = "the header names " + std::to_string(named) + " fields, " + file +
                             " has " + std::to_string(layout.size());
  if (named < layout.size()) return counts + ": \"" + layout[named].name + "\" is missing";
  if (named > layout.size()) {
    return counts + ": \"" + std::string(WithoutBlanks(header.fields[layout.size()].value)) +
           "\" is not one of them";
  }
  return std::nullopt;
}

// The first record seen is the header unless HeaderRead was called first. ValueFits tests every
// value, and only a value that fails it pays for ValueProblem's message. records_ counts only data
// records whose values all passed.
void CsvFileCheck::Check(const CsvRecord& record) {
  if (!header_seen_) {
    header_seen_ = true;
    if (const auto problem = HeaderProblem(layout_, record, file_)) {
      throw CsvCheckError("The header line of " + csv_name_ + " does not match the fields of " +
                          file_ + ": " + *problem + ".");
    }
    return;
  }
  if (record.EmptyLine()) return;
  // Made only for a message: most records have none.
  const auto line = [&] { return "Line " + std::to_string(record.line) + " of " + csv_name_; };
  if (record.fields.size() != layout_.size()) {
    throw CsvCheckError(line() + " has " + std::to_string(record.fields.size()) + " values, " +
                        file_ + " has " + std::to_string(layout_.size()) + " fields.");
  }
  for (std::size_t i = 0; i < layout_.size(); ++i) {
    const std::string_view value = record.fields[i].value;
    if (ValueFits(layout_[i], value, utf8_)) continue;
    if (const auto problem = ValueProblem(layout_[i], value, utf8_)) {
      throw CsvCheckError(line() + ", field " + layout_[i].name + ": " + *problem + ".");
    }
  }
  ++records_;
}

// header_seen_ is still false only when Check never ran and HeaderRead was never called.
void CsvFileCheck::Finish() const {
  if (!header_seen_) throw CsvCheckError(csv_name_ + " is empty: it has no header line.");
}

}  // namespace velmora

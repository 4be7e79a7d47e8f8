// The checks that a CSV file must pass before SetData sends it: each value
// against its field on a table of cases, the header line against the
// layout, and whole files, where the first bad record is named by its line.
#include "operations/field_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expect_throw_msg.h"

namespace velmora {
namespace {

// Each field is built from a name, a type letter and three sizes. The cases below read them as
// follows: NAME's 10 is its character count, and AMOUNT's 9 and 2 are its digits and decimals,
// which leaves 7 digits before the point.
const Field kName{"NAME", 'A', 10, 0, 0, ""};
const Field kAmount{"AMOUNT", 'P', 6, 9, 2, ""};
const Field kQty{"QTY", 'S', 5, 5, 0, ""};
// PIECES gives 4 digits, yet the cases accept 32767 and refuse 32768. Its range therefore follows
// its 2 bytes, -32768 to 32767, not its digits. SERIAL's 8 bytes likewise give the full 64-bit
// range.
const Field kSmall{"PIECES", 'B', 2, 4, 0, ""};
const Field kBig{"SERIAL", 'B', 8, 18, 0, ""};
const Field kRate{"RATE", 'F', 8, 0, 0, ""};
const Field kDay{"ORDDATE", 'L', 10, 0, 0, ""};
const Field kHour{"ORDTIME", 'T', 8, 0, 0, ""};
const Field kStamp{"CHANGED", 'Z', 26, 0, 0, ""};

struct ValueCase {
  const Field* field;
  std::string value;
  // The exact words ValueProblem must return, which the table compares whole.
  std::string problem;  // empty: the value fits
  // With utf8 set, characters are counted rather than bytes. "CITTÀ BÈLÌ" is 10 characters and
  // fits NAME's 10. Without the flag, its three accented letters take two bytes each, so it counts
  // 13.
  bool utf8 = false;
};

// Lets gtest name each failing row by field and quoted value rather than by the raw bytes of the
// struct.
void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << c.field->name << " " << ::testing::PrintToString(c.value);
}

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, FitOrSayWhy) {
  const ValueCase& c = GetParam();
  // value_or("") turns "no problem" into the empty string the table uses for a value that fits.
  EXPECT_EQ(ValueProblem(*c.field, c.value, c.utf8).value_or(""), c.problem);
}

TEST_P(Values, FitWithoutWordsAsTheWordsSay) {
  const ValueCase& c = GetParam();
  // The quick verdict must match the worded one on every row: it fits exactly where no problem is
  // named.
  EXPECT_EQ(ValueFits(*c.field, c.value, c.utf8), c.problem.empty());
}

// Trailing blanks are not counted ("TENLETTERS    " fits) but leading ones are. Numbers may have
// blanks around them, never inside, and blanks alone count as empty. Dates must exist on the
// calendar: 2024-02-29 is valid, but 1900-02-29 and 2023-02-29 are not. 24.00.00 is a time, but
// 24.00.01 is not. A value longer than 40 characters is quoted as its first 40 followed by "...".
INSTANTIATE_TEST_SUITE_P(
    Table, Values,
    ::testing::Values(
        ValueCase{&kName, "ROSSI", ""}, ValueCase{&kName, "", ""}, ValueCase{&kName, "  LEAD", ""},
        ValueCase{&kName, "TENLETTERS    ", ""},
        ValueCase{&kName, "ELEVENCHARS",
                  "\"ELEVENCHARS\" has 11 characters, more than the 10 of the field"},
        ValueCase{&kName, "CITTÀ BÈLÌ", "", true},
        ValueCase{&kName, "CITTÀ BÈLÌ",
                  "\"CITTÀ BÈLÌ\" has 13 characters, more than the 10 of the field"},
        ValueCase{&kName, "TWO\r\nLINES",
                  "the value holds a line end, which a text transfer cannot carry"},
        ValueCase{&kName, "ROSSI   \n",
                  "the value holds a line end, which a text transfer cannot carry"},
        ValueCase{&kName, "ELEVENCHARS  ",
                  "\"ELEVENCHARS  \" has 11 characters, more than the 10 of the field"},
        ValueCase{&kName, "CITTÀ BÈLÌ   ", "", true}, ValueCase{&kAmount, "1500.00", ""},
        ValueCase{&kAmount, "-12.5", ""}, ValueCase{&kAmount, "+0000012.50", ""},
        ValueCase{&kAmount, ".50", ""}, ValueCase{&kAmount, "7.", ""},
        ValueCase{&kAmount, " 42 ", ""}, ValueCase{&kAmount, "9999999.99", ""},
        ValueCase{&kAmount, "12.345", "\"12.345\" has 3 decimals, more than the 2 of the field"},
        ValueCase{
            &kAmount, "12345678.00",
            "\"12345678.00\" has 8 digits before the decimal point, more than the 7 of the field"},
        ValueCase{&kAmount, "12A", "\"12A\" is not a number"},
        ValueCase{&kAmount, "12,50", "\"12,50\" is not a number"},
        ValueCase{&kAmount, "1 000", "\"1 000\" is not a number"},
        ValueCase{&kAmount, "-", "\"-\" is not a number"},
        ValueCase{&kAmount, ".", "\".\" is not a number"},
        ValueCase{&kAmount, "+.", "\"+.\" is not a number"},
        ValueCase{&kAmount, "1.2.3", "\"1.2.3\" is not a number"},
        ValueCase{&kAmount, "--1", "\"--1\" is not a number"},
        ValueCase{&kAmount, "-0000000000.00", ""}, ValueCase{&kAmount, "", "the value is empty"},
        ValueCase{&kAmount, "   ", "the value is empty"}, ValueCase{&kQty, "00042", ""},
        ValueCase{&kQty, "-99999", ""},
        ValueCase{&kQty, "1.5", "\"1.5\" has 1 decimal, more than the 0 of the field"},
        ValueCase{&kSmall, "32767", ""}, ValueCase{&kSmall, "-32768", ""},
        ValueCase{&kSmall, "32768", "\"32768\" is outside the range of the field, -32768 to 32767"},
        ValueCase{&kSmall, "-32769",
                  "\"-32769\" is outside the range of the field, -32768 to 32767"},
        ValueCase{&kBig, "-9223372036854775808", ""},
        ValueCase{
            &kBig, "9223372036854775808",
            "\"9223372036854775808\" is outside the range of the field, -9223372036854775808 to "
            "9223372036854775807"},
        ValueCase{&kRate, "1.50000000000000E+003", ""}, ValueCase{&kRate, "-2e-5", ""},
        ValueCase{&kRate, "3", ""}, ValueCase{&kRate, "1.5E", "\"1.5E\" is not a number"},
        ValueCase{&kDay, "2024-02-29", ""}, ValueCase{&kDay, "2023-12-31", ""},
        ValueCase{&kDay, "2023-02-29", "\"2023-02-29\" is not a date in the form YYYY-MM-DD"},
        ValueCase{&kDay, "2024-13-01", "\"2024-13-01\" is not a date in the form YYYY-MM-DD"},
        ValueCase{&kDay, "1900-02-29", "\"1900-02-29\" is not a date in the form YYYY-MM-DD"},
        ValueCase{&kDay, "24/03/14", "\"24/03/14\" is not a date in the form YYYY-MM-DD"},
        ValueCase{&kDay, "", "the value is empty"}, ValueCase{&kHour, "23.59.59", ""},
        ValueCase{&kHour, "24.00.00", ""},
        ValueCase{&kHour, "12:30:00", "\"12:30:00\" is not a time in the form HH.MM.SS"},
        ValueCase{&kHour, "24.00.01", "\"24.00.01\" is not a time in the form HH.MM.SS"},
        ValueCase{&kStamp, "2024-03-14-09.12.00.000000", ""},
        ValueCase{&kStamp, "2024-03-14-09.12.00", ""},
        ValueCase{
            &kStamp, "2024-03-14 09.12.00",
            "\"2024-03-14 09.12.00\" is not a timestamp in the form YYYY-MM-DD-HH.MM.SS.NNNNNN"},
        ValueCase{&kName, std::string(45, 'X'),
                  "\"" + std::string(40, 'X') +
                      "...\" has 45 characters, more than the 10 of the field"}));

// Every short value made of the bytes that matter to numbers and to
// characters: the verdict without words is never another than the words'.
TEST(ValueFits, AgreesWithValueProblemOnEveryShortValue) {
  // With 3 digits and 2 decimals, only 1 digit is left before the point, so even two-byte values
  // such as "19" reach the digit limit.
  const Field rate{"RATE", 'P', 2, 3, 2, ""};
  const Field code{"CODE", 'A', 3, 0, 0, ""};
  // Number fields get signs, point, digits and exponent. Character fields get blank, CR, LF, quote
  // and the two bytes of a two-byte UTF-8 character. Since those two bytes also appear alone or
  // swapped, broken UTF-8 is tried as well.
  const struct {
    std::vector<const Field*> fields;
    std::string bytes;
  } alphabets[] = {
      {{&kAmount, &kQty, &kSmall, &kBig, &kRate, &rate}, " +-.019E"},
      {{&code, &kName}, "A \r\n\"\xC3\xA0"},
  };
  // Eight number bytes give 1+8+64+512+4096+32768 = 37449 values up to this length. Each is tried
  // on six fields, both with and without utf8.
  constexpr std::size_t kLongest = 5;
  for (const auto& alphabet : alphabets) {
    // Each value in turn, as the digits of a count in base alphabet.size().
    std::vector<std::size_t> digits;
    // The count starts with no digits, so the empty value is checked first. The loop stops once
    // the count grows a sixth digit.
    while (digits.size() <= kLongest) {
      std::string value;
      for (const std::size_t digit : digits) value += alphabet.bytes[digit];
      for (const Field* field : alphabet.fields) {
        for (const bool utf8 : {false, true}) {
          EXPECT_EQ(ValueFits(*field, value, utf8), !ValueProblem(*field, value, utf8).has_value())
              << field->name << " " << ::testing::PrintToString(value) << (utf8 ? " UTF-8" : "");
        }
      }
      // This adds one to the count, with digits[0] as the lowest digit, carrying while a digit
      // wraps. For example, in base 8, {7} becomes {0} and then gains a new digit, giving {0,0}.
      // Every value of one length is thus made exactly once before the next length.
      std::size_t at = 0;
      while (at < digits.size() && ++digits[at] == alphabet.bytes.size()) digits[at++] = 0;
      if (at == digits.size()) digits.push_back(0);
    }
  }
}

// The record views names, which must outlive it.
CsvRecord Header(const std::vector<std::string>& names) {
  CsvRecord record;
  for (const std::string& name : names) record.fields.push_back({name, false});
  return record;
}

TEST(HeaderProblem, NamesTheFirstDifference) {
  // Fields are numbered from 1 in the messages, and "DEMOLIB/ORDERS" is only the name the messages
  // give the layout.
  const FieldLayout layout = {kName, kAmount, kDay};
  struct HeaderCase {
    std::vector<std::string> names;
    std::string problem;
  };
  // A leading UTF-8 byte-order mark, letter case and blanks around a name are ignored. With too
  // few names, the first layout field beyond the header is named as missing. With too many, the
  // first extra header name is named.
  const std::vector<HeaderCase> cases = {
      {{"NAME", "AMOUNT", "ORDDATE"}, ""},
      {{"\xEF\xBB\xBFname", " Amount ", "orddate"}, ""},
      {{"NAME", "AMT", "ORDDATE"},
       "field 2 is \"AMT\" in the header, \"AMOUNT\" in DEMOLIB/ORDERS"},
      {{"AMOUNT", "NAME", "ORDDATE"},
       "field 1 is \"AMOUNT\" in the header, \"NAME\" in DEMOLIB/ORDERS"},
      {{"NAME", "AMOUNT"},
       "the header names 2 fields, DEMOLIB/ORDERS has 3: \"ORDDATE\" is missing"},
      {{"NAME", "AMOUNT", "ORDDATE", "NOTE"},
       "the header names 4 fields, DEMOLIB/ORDERS has 3: \"NOTE\" is not one of them"},
  };
  for (const HeaderCase& c : cases) {
    EXPECT_EQ(HeaderProblem(layout, Header(c.names), "DEMOLIB/ORDERS").value_or(""), c.problem)
        << ::testing::PrintToString(c.names);
  }
}

// Reads text as a CSV file and checks it; returns the count of records.
std::uint64_t CheckFile(const std::string& text) {
  const FieldLayout layout = {kName, kAmount, kDay};
  // Messages name the layout by its first string and the file by its second.
  CsvFileCheck check(layout, "DEMOLIB/ORDERS", "DEMOLIB/ORDERS.CSV", false);
  CsvReader reader;
  // Each record goes to the check as soon as the reader completes it, so a check that throws stops
  // the reading there.
  const CsvReader::RecordSink sink = [&](const CsvRecord& record) { check.Check(record); };
  reader.Feed(text, sink);
  // Finish gets the same sink, so a record still held when the text ends reaches the check too.
  reader.Finish(sink);
  // With empty text no record ever reaches Check, so the empty-file error in the cases below is
  // raised here.
  check.Finish();
  return check.RecordCount();
}

TEST(CsvFileCheck, CountsTheRecordsOfAFileThatFits) {
  // The header is not counted, nor is the blank line. The quoted "A;B" is one value, since the
  // semicolon inside quotes does not split it. This gives 2 records.
  EXPECT_EQ(
      CheckFile(
          "NAME;AMOUNT;ORDDATE\r\n\"ROSSI\";12.50;2024-03-14\r\n\r\n\"A;B\";-1;2024-01-01\r\n"),
      2u);
  // A header alone is a valid file of 0 records.
  EXPECT_EQ(CheckFile("NAME;AMOUNT;ORDDATE\r\n"), 0u);
}

TEST(CsvFileCheck, NamesTheLineAndFieldOfTheFirstBadValue) {
  struct FileCase {
    std::string text;
    std::string message;
  };
  const std::vector<FileCase> cases = {
      {"NAME;AMOUNT;ORDDATE\r\n\"A\";1.00;2024-03-14\r\n\"B\";ABC;2024-03-14\r\n\"C\";1.001;X\r\n",
       "Line 3 of DEMOLIB/ORDERS.CSV, field AMOUNT: \"ABC\" is not a number."},
      {"NAME;AMOUNT;ORDDATE\r\n\r\n\"A\";1;2024-03-14\r\n\"B\";1;2024-02-30\r\n",
       "Line 4 of DEMOLIB/ORDERS.CSV, field ORDDATE: \"2024-02-30\" is not a date in the form "
       "YYYY-MM-DD."},
      {"NAME;AMOUNT;ORDDATE\r\n\"multi\r\nline\";1;2024-03-14\r\n",
       "Line 2 of DEMOLIB/ORDERS.CSV, field NAME: the value holds a line end, which a text "
       "transfer "
       "cannot carry."},
      {"NAME;AMOUNT;ORDDATE\r\n\"A\";1\r\n",
       "Line 2 of DEMOLIB/ORDERS.CSV has 2 values, DEMOLIB/ORDERS has 3 fields."},
      {"NAME;AMT;ORDDATE\r\n",
       "The header line of DEMOLIB/ORDERS.CSV does not match the fields of DEMOLIB/ORDERS: field 2 "
       "is "
       "\"AMT\" in the header, \"AMOUNT\" in DEMOLIB/ORDERS."},
      {"", "DEMOLIB/ORDERS.CSV is empty: it has no header line."},
  };
  for (const FileCase& c : cases) {
    // The check is for the exception's type and its whole message, final period included.
    EXPECT_THROW_MSG(CheckFile(c.text), CsvCheckError, c.message);
  }
}

}  // namespace
}  // namespace velmora

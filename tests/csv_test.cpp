// The CSV writer and reader on one table of records: what the writer makes
// of each, and what the reader gives back for that text, whole, a byte at a
// time and cut at every byte boundary. Then the texts that break the rules,
// where the reader must say which line.
#include "text/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expect_throw_msg.h"

namespace velmora {
namespace {

struct Value {
  std::string text;
  bool quoted = false;
  bool operator==(const Value&) const = default;
};
using Record = std::vector<Value>;

struct Read {
  std::vector<Record> records;
  std::vector<std::uint64_t> lines;
  bool operator==(const Read&) const = default;
};

Read ReadPieces(const std::vector<std::string_view>& pieces) {
  Read read;
  CsvReader reader;
  const CsvReader::RecordSink sink = [&](const CsvRecord& record) {
    Record values;
    for (const CsvField& field : record.fields)
      values.push_back({std::string(field.value), field.quoted});
    read.records.push_back(values);
    read.lines.push_back(record.line);
  };
  for (std::string_view piece : pieces) reader.Feed(piece, sink);
  reader.Finish(sink);
  return read;
}

void PrintTo(const Read& read, std::ostream* out) {
  for (std::size_t i = 0; i < read.records.size(); ++i) {
    *out << "\n  line " << read.lines[i] << ":";
    for (const Value& value : read.records[i]) {
      *out << " [" << (value.quoted ? "\"" : "") << ::testing::PrintToString(value.text) << "]";
    }
  }
}

struct CsvCase {
  std::string name;
  std::vector<Record> records;  // with the quoting the writer is asked for
  std::string text;             // what the writer makes of them
  std::vector<std::uint64_t> lines;
};

std::string Written(const std::vector<Record>& records) {
  std::string text;
  for (const Record& record : records) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i > 0) text += kCsvSeparator;
      AppendCsvField(text, record[i].text, record[i].quoted);
    }
    text += kCsvRecordEnd;
  }
  return text;
}

class CsvTable : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvTable, WriterGivesTheTextAndTheReaderTheRecordsAtEveryBoundary) {
  const CsvCase& c = GetParam();
  ASSERT_EQ(Written(c.records), c.text);
  const Read expected{c.records, c.lines};
  EXPECT_EQ(ReadPieces({c.text}), expected);
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < c.text.size(); ++i)
    bytes.push_back(std::string_view(c.text).substr(i, 1));
  EXPECT_EQ(ReadPieces(bytes), expected) << "a byte at a time";
  for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
    EXPECT_EQ(
        ReadPieces({std::string_view(c.text).substr(0, cut), std::string_view(c.text).substr(cut)}),
        expected)
        << "cut at " << cut;
  }
}

// A record that goes on over two cuts, its values held on either side of
// them, doubled quotes and line ends among them.
TEST_P(CsvTable, ReaderGivesTheRecordsFromThreePiecesCutAnywhere) {
  const CsvCase& c = GetParam();
  const Read expected{c.records, c.lines};
  const std::string_view text = c.text;
  for (std::size_t first = 0; first <= text.size(); ++first) {
    for (std::size_t second = first; second <= text.size(); ++second) {
      EXPECT_EQ(ReadPieces({text.substr(0, first), text.substr(first, second - first),
                            text.substr(second)}),
                expected)
          << "cut at " << first << " and " << second;
    }
  }
}

// A value the writer leaves unquoted reads back unquoted; one it quotes of
// its own accord (separator, quote, line end) reads back quoted.
INSTANTIATE_TEST_SUITE_P(
    Records, CsvTable,
    ::testing::Values(
        CsvCase{"plain",
                {{{"ORDNO"}, {"AMOUNT"}}, {{"1001"}, {"-12.50"}}},
                "ORDNO;AMOUNT\r\n1001;-12.50\r\n",
                {1, 2}},
        CsvCase{"character_fields_always_quoted",
                {{{"1001"}, {"ROSSI SRL", true}, {"  lead", true}}},
                "1001;\"ROSSI SRL\";\"  lead\"\r\n",
                {1}},
        CsvCase{"quotes_doubled",
                {{{"say \"hi\"", true}, {"\"", true}}},
                "\"say \"\"hi\"\"\";\"\"\"\"\r\n",
                {1}},
        CsvCase{"separator_inside", {{{"a;b", true}, {"0"}}}, "\"a;b\";0\r\n", {1}},
        CsvCase{"line_ends_inside_a_value_count_as_lines",
                {{{"one\r\ntwo", true}, {"x"}}, {{"lone\rcr\nlf", true}}, {{"next"}}},
                "\"one\r\ntwo\";x\r\n\"lone\rcr\nlf\"\r\nnext\r\n",
                {1, 3, 6}},
        CsvCase{"empty_values", {{{""}, {"", true}, {""}}, {{""}}}, ";\"\";\r\n\r\n", {1, 2}},
        CsvCase{"negative_and_exponent_numbers",
                {{{"-0.01"}, {"+7"}, {"-1.5E+003"}}},
                "-0.01;+7;-1.5E+003\r\n",
                {1}},
        CsvCase{"bytes_above_127_and_nul",
                {{{"CAFF\xc8", true}, {std::string("a\0b", 3), true}}},
                std::string("\"CAFF\xc8\";\"a\0b\"\r\n", 15),
                {1}}),
    [](const auto& info) { return info.param.name; });

// Values the reader must copy out of the text fed, a doubled quote's or a
// cut record's, next to values it need not copy.
INSTANTIATE_TEST_SUITE_P(HeldValues, CsvTable,
                         ::testing::Values(CsvCase{
                             "doubled_quotes_after_plain_values",
                             {{{"1001"}, {"ROSSI \"SRL\"", true}, {"7"}},
                              {{"x"}, {"a\r\n\"b\"", true}, {"\"", true}}},
                             "1001;\"ROSSI \"\"SRL\"\"\";7\r\nx;\"a\r\n\"\"b\"\"\";\"\"\"\"\r\n",
                             {1, 2}}),
                         [](const auto& info) { return info.param.name; });

// A value not asked to be quoted is quoted all the same when it holds what
// would end it, and only then.
TEST(AppendCsvField, QuotesUnaskedOnlyTheValuesThatNeedIt) {
  const struct {
    std::string value;
    std::string field;
  } cases[] = {
      {"1001", "1001"},
      {"", ""},
      {"-12.50", "-12.50"},
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"cr\r", "\"cr\r\""},
      {"lf\n", "\"lf\n\""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    std::string out = "x;";
    AppendCsvField(out, c.value, false);
    EXPECT_EQ(out, "x;" + c.field) << ::testing::PrintToString(c.value);
  }
}

TEST(CsvReader, TakesLoneLineEndsAndALastRecordWithoutOne) {
  const Read read = ReadPieces({"A;B\nC;\"D\"\rE"});
  EXPECT_EQ(read, (Read{{{{"A"}, {"B"}}, {{"C"}, {"D", true}}, {{"E"}}}, {1, 2, 3}}));
}

TEST(CsvReader, ACrAtTheEndOfOnePieceAndAnLfAtTheStartOfTheNextEndOneLine) {
  EXPECT_EQ(ReadPieces({"A\r", "\nB\r", "\n"}), (Read{{{{"A"}}, {{"B"}}}, {1, 2}}));
}

TEST(CsvReader, SaysWhereTheTextBreaksTheRules) {
  struct Broken {
    std::string text;
    std::string message;
  };
  const std::vector<Broken> cases = {
      {"1;2\r\n3;ab\"c\r\n", "line 2: a quote inside a value that does not begin with one"},
      {"\"abc\"x;1\r\n", "line 1: text after the closing quote of a value"},
      {"1\r\n \"abc\"\r\n", "line 2: a quote inside a value that does not begin with one"},
      {"1\r\n\"open\r\nstill open", "line 2: the text ends inside a quoted value"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THROW_MSG(ReadPieces({c.text}), CsvError, c.message);
  }
}

// The same fault and line whether the record lies in one piece or two, and
// whichever of the record's values the cut splits.
TEST(CsvReader, SaysWhereTheTextBreaksTheRulesWhereverItIsCut) {
  struct Broken {
    std::string text;
    std::string message;
  };
  const std::vector<Broken> cases = {
      {"1;\"a\"\"b\"\r\n2;\"c\"\"d\"e\r\n", "line 2: text after the closing quote of a value"},
      {"\"x\"\"\r\ny\";1\r\n3;4\"\r\n",
       "line 3: a quote inside a value that does not begin with one"},
      {"1\r\n2;\"open \"\"\r\n", "line 2: the text ends inside a quoted value"},
  };
  for (const Broken& c : cases) {
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      SCOPED_TRACE(::testing::PrintToString(c.text) + " cut at " + std::to_string(cut));
      const std::string_view text = c.text;
      EXPECT_THROW_MSG(ReadPieces({text.substr(0, cut), text.substr(cut)}), CsvError, c.message);
    }
  }
}

// Every byte of a record before its line end counts, in one piece or cut
// anywhere: a record that ends the piece it lies in as much as one that goes
// on into the next.
TEST(CsvReader, RefusesARecordLargerThanItsLimitWhereverItIsCut) {
  const std::string limit = "line 1: a record longer than 8 bytes";
  const std::string quote = "line 1: a quote inside a value that does not begin with one";
  const struct {
    std::string text;
    std::string fault;  // empty: none
  } cases[] = {
      {"\"12\"\"34\";567\r\n", limit},
      {"123456789\r\n", limit},
      {"1;\"3456\"\r\n", ""},
      {"12345678\r\n12345678\n", ""},
      {"12345678", ""},
      {"123456789", limit},
      // A fault past the limit comes after it, one within it before it.
      {"123456789\"\r\n", limit},
      {"1234\"56789\r\n", quote},
  };
  for (const auto& c : cases) {
    const std::string_view text = c.text;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(::testing::PrintToString(c.text) + " cut at " + std::to_string(cut));
      CsvReader reader(8);
      const CsvReader::RecordSink ignore = [](const CsvRecord&) {};
      const auto read = [&] {
        reader.Feed(text.substr(0, cut), ignore);
        reader.Feed(text.substr(cut), ignore);
        reader.Finish(ignore);
      };
      if (c.fault.empty()) {
        EXPECT_NO_THROW(read());
      } else {
        EXPECT_THROW_MSG(read(), CsvError, c.fault);
      }
    }
  }
}

TEST(CsvReader, RefusesARecordLargerThanItsLimit) {
  CsvReader reader(8);
  const CsvReader::RecordSink ignore = [](const CsvRecord&) {};
  reader.Feed("12345678\r\n", ignore);
  EXPECT_THROW_MSG(reader.Feed("\"1234\";567", ignore), CsvError,
                   "line 2: a record longer than 8 bytes");
}

TEST(CsvRecord, AnEmptyLineIsOneEmptyUnquotedField) {
  const Read read = ReadPieces({"\r\n\"\"\r\n"});
  ASSERT_EQ(read.records.size(), 2u);
  CsvRecord record;
  record.fields = {{"", false}};
  EXPECT_TRUE(record.EmptyLine());
  record.fields = {{"", true}};
  EXPECT_FALSE(record.EmptyLine());
}

}  // namespace
}  // namespace velmora

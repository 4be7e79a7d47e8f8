// The member report parser on sample reports of Italian and English hosts, on
// lines made to sit on the edges of its column rules, and on the same bytes
// split at every place a download may split them; the report's dates; and the
// index that Get Files looks the tables up through.
#include "operations/member_report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/report_by_lines.h"
#include "text/byte_blocks.h"
#include "text/lines.h"
#include "text/lines_index.h"
#include "text/local_file.h"

namespace velmora {
namespace {

using Strings = std::vector<std::string>;

Strings All(const Lines& lines) {
  Strings all;
  for (int i = 0; i < lines.Count(); ++i) all.emplace_back(lines.Get(i));
  return all;
}

struct Tables {
  Strings names;
  Strings texts;
  Strings types;
  Strings records;
  Strings changed;
  Strings updated;

  bool operator==(const Tables&) const = default;
};

Tables TablesOf(const MemberReport& report) {
  return {All(report.names),   All(report.texts),   All(report.types),
          All(report.records), All(report.changed), All(report.updated)};
}

void PrintTo(const Tables& tables, std::ostream* out) {
  for (const Strings* table : {&tables.names, &tables.texts, &tables.types, &tables.records,
                               &tables.changed, &tables.updated}) {
    *out << "[";
    for (const std::string& entry : *table) *out << "\"" << entry << "\" ";
    *out << "] ";
  }
}

// The report's bytes fed in the pieces that cuts mark off, in order.
Tables Parse(const std::string& text, const std::vector<std::size_t>& cuts = {}) {
  MemberReportParser parser("LIB/FILE");
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    parser.Feed(std::string_view(text).substr(from, cut - from));
    from = cut;
  }
  parser.Feed(std::string_view(text).substr(from));
  return TablesOf(parser.Finish());
}

std::string Fixture(const std::string& name) {
  return StreamToText(ReadWholeFile(std::string(VELMORA_FIXTURES_DIR) + name));
}

struct FixtureCase {
  const char* file;
  Tables expected;
};

void PrintTo(const FixtureCase& fixture, std::ostream* out) {
  *out << fixture.file;
}

class MemberReportFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MemberReportFixture, GivesTheTables) {
  EXPECT_EQ(Parse(Fixture(GetParam().file)), GetParam().expected);
}

// The parser fed the fixture cut at every byte, with whole lines between the
// cuts, and a byte at a time, gives what the report read line by line from a
// whole Lines gives: a line end, a marker or a field cut by a piece boundary
// changes nothing. Each run cuts every kStride bytes from its own offset, so
// the runs together cut at every byte; kStride spans several lines.
TEST_P(MemberReportFixture, GivesTheSameTablesHoweverTheBytesArrive) {
  constexpr std::size_t kStride = 509;
  const std::string text = Fixture(GetParam().file);
  Lines whole;
  whole.SetText(text);
  const Tables expected = TablesOf(testing::ReportByLines(whole));
  ASSERT_EQ(expected, GetParam().expected);
  for (std::size_t offset = 0; offset < kStride; ++offset) {
    std::vector<std::size_t> cuts;
    for (std::size_t cut = offset; cut <= text.size(); cut += kStride) cuts.push_back(cut);
    ASSERT_EQ(Parse(text, cuts), expected) << "cut every " << kStride << " bytes from " << offset;
  }
  std::vector<std::size_t> every_byte;
  for (std::size_t cut = 1; cut < text.size(); ++cut) every_byte.push_back(cut);
  EXPECT_EQ(Parse(text, every_byte), expected);
}

// The same source file as an Italian and an English host print it, copied by
// CPYSPLF (blank print lines dropped): blocks of about 50 lines, the page
// header only at page tops and falling between a member line and its source
// type for most members; a member without description, one with a description
// of all 50 characters, one with an empty source type, Latin-1 letters; change
// moments of three centuries' worth of the host's two-digit window and a 29
// February, one a midnight, one whose description changed days after its
// records.
const Tables kSevenMembers = {
    {"CLSTART", "COPYDEF", "CUSTMNT", "NOTE", "ORD001", "ORD002", "PRTINV"},
    {"CLSTART=Avvio sottosistema notturno", "COPYDEF=Definizioni comuni per /COPY",
     "CUSTMNT=Manutenzione anagrafica clienti, storico modifiche",
     "NOTE=Appunti di sviluppo: citt\xE0 e qualit\xE0", "ORD001=Immissione ordini",
     "ORD002=", "PRTINV=Stampa fatture del mese"},
    {"CLSTART=CLLE", "COPYDEF=", "CUSTMNT=SQLRPGLE", "NOTE=TXT", "ORD001=RPGLE", "ORD002=RPGLE",
     "PRTINV=RPGLE"},
    {"CLSTART=64", "COPYDEF=30", "CUSTMNT=2210", "NOTE=12", "ORD001=120", "ORD002=45",
     "PRTINV=310"},
    {"CLSTART=2026-12-15 10:15:22", "COPYDEF=2026-12-15 09:00:00", "CUSTMNT=2025-11-03 17:45:09",
     "NOTE=1999-12-31 23:59:59", "ORD001=2026-12-15 10:15:22", "ORD002=2026-12-15 00:00:00",
     "PRTINV=2024-02-29 12:30:45"},
    {"CLSTART=2026-12-15 10:15:21", "COPYDEF=2026-12-15 09:00:00", "CUSTMNT=2025-10-30 08:05:00",
     "NOTE=1999-12-31 23:59:58", "ORD001=2026-12-15 10:15:22", "ORD002=2026-12-15 00:00:00",
     "PRTINV=2024-02-29 12:30:44"}};

// member_report_odd_it.txt: a page that starts with the tail of another
// member's block, a ": MBR" line that ends before column 61, a member without
// a description line, a lower-case ": mbr", and a member listed twice.
INSTANTIATE_TEST_SUITE_P(Reports, MemberReportFixture,
                         ::testing::Values(FixtureCase{"member_report_it.txt", kSevenMembers},
                                           FixtureCase{"member_report_en.txt", kSevenMembers},
                                           FixtureCase{"member_report_odd_it.txt",
                                                       {{"ALFA", "", "BETA", "ALFA"},
                                                        {"ALFA=Prima descrizione di ALFA",
                                                         "BETA=Descrizione di BETA dopo la nota",
                                                         "ALFA=Seconda descrizione di ALFA"},
                                                        {"ALFA=CLLE", "BETA=", "ALFA=CLP"},
                                                        {},
                                                        {},
                                                        {}}}));

// A labelled line whose value starts at column 61.
std::string At61(const std::string& label, const std::string& value) {
  std::string line = label;
  line.resize(60, ' ');
  return line + value;
}

struct LineCase {
  const char* what;
  Strings report;
  Tables expected;
};

void PrintTo(const LineCase& line_case, std::ostream* out) {
  *out << line_case.what;
}

class MemberReportLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(MemberReportLines, FollowsTheColumnRules) {
  std::string text;
  for (const std::string& line : GetParam().report) text += line + "\r\n";
  EXPECT_EQ(Parse(text), GetParam().expected) << GetParam().what;
  Lines whole;
  whole.SetText(text);
  EXPECT_EQ(TablesOf(testing::ReportByLines(whole)), GetParam().expected) << GetParam().what;
}

const std::string kMember = "   Membro . . . . . . : MBR";
const std::string kText = "   Testo 'descrizione'  . . : TEXT";
const std::string kType = "   Tipo origine . . . . :";
const std::string kRecords = "       Numero totale di record . . :";
const std::string kChanged = "       Data/ora ultima modifica  . :";
const std::string kUpdated = "     Data/ora ultimo aggiornamento origine :";

INSTANTIATE_TEST_SUITE_P(
    EdgeLines, MemberReportLines,
    ::testing::Values(
        LineCase{"empty report", {}, {}},
        LineCase{
            "widths 15, 50, 10, 15, 20 and 20 from column 61",
            {At61(kMember, "ABCDEFGHIJKLMNOPQ"), At61(kText, std::string(50, 'x') + "CUT"),
             At61(kType, "SQLRPGLEXXYY"), At61(kRecords, "123456789012345678"),
             At61(kChanged, "01/02/03      04:05:06x"), At61(kUpdated, "01/02/03    04:05:06x")},
            {{"ABCDEFGHIJKLMNO"},
             {"ABCDEFGHIJKLMNO=" + std::string(50, 'x')},
             {"ABCDEFGHIJKLMNO=SQLRPGLEXX"},
             {"ABCDEFGHIJKLMNO=123456789012345"},
             {"ABCDEFGHIJKLMNO="},
             {"ABCDEFGHIJKLMNO=2003-02-01 04:05:06"}}},
        LineCase{
            "blanks and control characters trimmed from the fields",
            {At61(kMember, "\t MBR1  "), At61(kText, " two  words \x01"), At61(kRecords, " 42\t"),
             At61(kUpdated, " 14/03/26 10:15:20\t")},
            {{"MBR1"}, {"MBR1=two  words"}, {}, {"MBR1=42"}, {}, {"MBR1=2026-03-14 10:15:20"}}},
        LineCase{"the field starts at column 61, not 60",
                 {std::string(59, ' ') + "XMBR1 : MBR"},
                 {{"MBR1 : MBR"}, {}, {}, {}, {}, {}}},
        LineCase{"values before the first member ignored",
                 {At61(kText, "orphan"), At61(kType, "RPGLE"), At61(kRecords, "5"),
                  At61(kChanged, "01/01/26 00:00:00"), At61(kUpdated, "01/01/26 00:00:00"),
                  At61(kMember, "M1")},
                 {{"M1"}, {}, {}, {}, {}, {}}},
        LineCase{"a short member line empties the current member",
                 {At61(kMember, "M1"), kMember, At61(kText, "lost"), At61(kType, "CLLE"),
                  At61(kMember, "M2"), At61(kType, "RPG")},
                 {{"M1", "", "M2"}, {}, {"M2=RPG"}, {}, {}, {}}},
        LineCase{"the English labels, and the dates in the order each language prints them",
                 {At61(kMember, "M1"), At61("     Source type . . . :", "RPGLE"),
                  At61("     source type . . . :", "CLLE"),
                  At61("       Total number of records . :", "7"),
                  At61("       Last change date/time . . :", "26-03-14 10:15:20"),
                  At61("       Last change date/time . . :", "14/03/26 10:15:20"),
                  At61(kChanged, "26-03-14 10:15:20"), At61(kChanged, "14/03/26 10:15:20"),
                  At61("     Last source update date/time :", "26-03-14 09:12:00"),
                  At61(kUpdated, "26-03-14 09:12:00"), At61(kUpdated, "14/03/26 09:12:00")},
                 {{"M1"},
                  {},
                  {"M1=RPGLE"},
                  {"M1=7"},
                  {"M1=2026-03-14 10:15:20", "M1=", "M1=", "M1=2026-03-14 10:15:20"},
                  {"M1=2026-03-14 09:12:00", "M1=", "M1=2026-03-14 09:12:00"}}},
        LineCase{
            "a shorter report's change date alone, in either language",
            {At61(kMember, "M1"), At61("       Data ultima modifica  . . :", "14/03/26"),
             At61("       Last change date  . . . . :", "26-03-14"), At61(kUpdated, "14/03/26")},
            {{"M1"}, {}, {}, {}, {"M1=2026-03-14", "M1=2026-03-14"}, {"M1=2026-03-14"}}},
        LineCase{"a record count that is not a number is empty",
                 {At61(kMember, "M1"), At61(kRecords, "12 345"), At61(kRecords, "-1"),
                  At61(kRecords, "")},
                 {{"M1"}, {}, {}, {"M1=", "M1=", "M1="}, {}, {}}},
        LineCase{
            "markers match with exact case",
            {At61(kMember, "M1"), At61("   Membro . . : mbr", "M2"),
             At61("   Testo . . : text", "lower"), At61("   tipo origine", "clle"),
             At61("   numero totale di record", "9"),
             At61("   last source update date/time", "26-03-14 09:12:00"), At61(kText, "kept")},
            {{"M1"}, {"M1=kept"}, {}, {}, {}, {}}},
        LineCase{"one line may meet every test",
                 {At61("Tipo origine : MBR : TEXT Numero totale di record", "M1")},
                 {{"M1"}, {"M1=M1"}, {"M1=M1"}, {"M1="}, {}, {}}},
        LineCase{"a marker far past the fields still counts",
                 {At61(kMember, "M1"), At61("", "RPGLE") + std::string(5000, ' ') + "Tipo origine"},
                 {{"M1"}, {}, {"M1=RPGLE"}, {}, {}, {}}},
        LineCase{"an empty value still makes an entry",
                 {At61(kMember, "M1"), kType, At61(kText, ""), kRecords, kChanged, kUpdated},
                 {{"M1"}, {"M1="}, {"M1="}, {"M1="}, {"M1="}, {"M1="}}}));

struct DateCase {
  const char* value;
  bool day_first;
  const char* date;
};

void PrintTo(const DateCase& date_case, std::ostream* out) {
  *out << date_case.value << (date_case.day_first ? " day first" : " year first");
}

class ReportDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(ReportDates, BecomeYearMonthDay) {
  EXPECT_EQ(ReportDate(GetParam().value, GetParam().day_first), GetParam().date)
      << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ReportDates,
    ::testing::Values(
        DateCase{"15/12/26", true, "2026-12-15"}, DateCase{"26-12-15", false, "2026-12-15"},
        DateCase{"01/01/39", true, "2039-01-01"}, DateCase{"01/01/40", true, "1940-01-01"},
        DateCase{"99-12-31", false, "1999-12-31"}, DateCase{"00-01-01", false, "2000-01-01"},
        DateCase{"29/02/24", true, "2024-02-29"},
        // Not a date of the calendar, or not in the language's order.
        DateCase{"29/02/25", true, ""}, DateCase{"31/04/26", true, ""},
        DateCase{"00/01/26", true, ""}, DateCase{"01/13/26", true, ""},
        DateCase{"26-12-15", true, ""}, DateCase{"15/12/26", false, ""},
        DateCase{"15/12/2026", true, ""}, DateCase{"1/12/26", true, ""},
        DateCase{"1a/12/26", true, ""}, DateCase{"", true, ""}));

struct StampCase {
  const char* value;
  bool day_first;
  const char* stamp;
};

void PrintTo(const StampCase& stamp_case, std::ostream* out) {
  *out << stamp_case.value << (stamp_case.day_first ? " day first" : " year first");
}

class ReportStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(ReportStamps, BecomeYearMonthDayAndTime) {
  EXPECT_EQ(ReportStamp(GetParam().value, GetParam().day_first), GetParam().stamp)
      << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ReportStamps,
    ::testing::Values(
        StampCase{"14/03/26 10:15:20", true, "2026-03-14 10:15:20"},
        StampCase{"26-03-14 10:15:20", false, "2026-03-14 10:15:20"},
        StampCase{"31/12/99   23:59:59", true, "1999-12-31 23:59:59"},
        StampCase{"29/02/24 00:00:00", true, "2024-02-29 00:00:00"},
        StampCase{"14/03/26 10.15.20", true, "2026-03-14 10:15:20"},
        StampCase{"14/03/26", true, "2026-03-14"},
        // A time out of range, cut, without its blank, with mixed or other
        // separators, or after a date that is not one.
        StampCase{"14/03/26 24:00:00", true, ""}, StampCase{"14/03/26 10:60:00", true, ""},
        StampCase{"14/03/26 10:15:60", true, ""}, StampCase{"14/03/26 10:15", true, ""},
        StampCase{"14/03/2610:15:20", true, ""}, StampCase{"14/03/26 10:15.20", true, ""},
        StampCase{"14/03/26 10-15-20", true, ""}, StampCase{"14/03/26 1a:15:20", true, ""},
        StampCase{"14/03/26 10:15:20 CET", true, ""}, StampCase{"14/03/26 ", true, ""},
        StampCase{"31/04/26 10:15:20", true, ""}, StampCase{"26-03-14 10:15:20", true, ""},
        StampCase{"", false, ""}));

// A peer's report that never ends in member lines stops at the bound with the
// report named, instead of growing the tables without one.
// Under CCSID 1208 the report comes in UTF-8: a description's 50
// characters may take up to 200 bytes, and a character before column 61 in
// a label moves the columns by its extra bytes. Counted in characters, every
// field arrives whole and no character is split; counted in bytes, as for an
// 8-bit report, the description would be cut inside a character.
TEST(MemberReportColumns, AUtf8ReportIsReadInCharacters) {
  std::string accents = "a";
  for (int i = 0; i < 49; ++i) accents += "\xC3\xA8";
  const std::string fifty = "Verifica qualit\xC3\xA0 e quantit\xC3\xA0 dei movimenti contabil";
  const std::string text =
      At61("     Member  . . . . . . . . . . . . . . . . . . : MBR", "ACCENTI") + "\r\n" +
      At61("     Text 'description'  . . . . . . . . . . . : TEXT", accents + "  ") + "\r\n" +
      At61("     Member  . . . . . . . . . . . . . . . . . . : MBR", "MOVIMENTI") + "\r\n" +
      // 60 characters before the value, 61 bytes.
      [] {
        std::string label = "     Text 'descrizione' \xC3\xA0. . . . . . . . . . : TEXT";
        label.resize(61, ' ');
        return label;
      }() +
      fifty + "XYZ\r\n";
  for (const bool split : {false, true}) {
    MemberReportParser parser("LIB/FILE", ReportColumns::kUtf8Characters);
    if (split) {
      for (char byte : text) parser.Feed(std::string_view(&byte, 1));
    } else {
      parser.Feed(text);
    }
    EXPECT_EQ(All(parser.Finish().texts), (Strings{"ACCENTI=" + accents, "MOVIMENTI=" + fifty}))
        << (split ? "byte by byte" : "whole");
  }
  MemberReportParser bytes("LIB/FILE");
  bytes.Feed(text);
  EXPECT_NE(All(bytes.Finish().texts)[0], "ACCENTI=" + accents);
}

TEST(MemberReportBound, TablesPastTheBoundAreRefused) {
  MemberReportParser parser("DEVLIB/QRPGLESRC");
  std::string page;
  for (int i = 0; i < 1000; ++i) {
    std::string member(1, 'M');
    member += std::to_string(i);
    page += At61(kMember, member) + "\r\n";
  }
  EXPECT_THROW_MSG(
      {
        for (;;) parser.Feed(page);
      },
      TooLargeError,
      "The member report of DEVLIB/QRPGLESRC lists more than a source file can hold: its "
      "tables pass 16 MiB.");
}

// The index answers every name exactly as the scan from the top does: mixed
// letter case (Latin-1 letters too), names listed twice with the first
// winning, entries without '=', empty names and values, names that begin
// another; the same entries in name order too, as a report lists them, which
// the index takes as they are.
TEST(LinesIndexTest, AnswersAsTheLinearScan) {
  const std::vector<std::vector<const char*>> tables = {
      {"ord001=first", "ORD001=second", "Ord001", "CITT\xC0=upper", "citt\xE0=lower", "=empty name",
       "AB=", "ABC=longer", "A", "ab=again", "X=Y=Z", "x=second x", "ORD0010=", "\xFF=y umlaut",
       "\x9F=Y umlaut"},
      {"=empty name", "A", "AB=", "ab=again", "ABC=longer", "citt\xE0=lower", "CITT\xC0=upper",
       "ord001=first", "ORD001=second", "Ord001", "ORD0010=", "X=Y=Z", "x=second x"},
  };
  for (const std::vector<const char*>& entries : tables) {
    Lines table;
    for (const char* entry : entries) table.Add(entry);
    const LinesIndex names(table, LinesIndex::Key::kName);
    const LinesIndex lines(table, LinesIndex::Key::kWholeLine);
    for (const char* key :
         {"ORD001",   "ord001",     "oRd001", "Ord001", "ORD00", "ORD0010", "citt\xE0",
          "CITT\xC0", "",           "AB",     "ab",     "ABC",   "A",       "a",
          "X",        "x=y=z",      "X=Y",    "\x9F",   "\xFF",  "missing", "ORD001=FIRST",
          "ab=AGAIN", "=empty name"}) {
      EXPECT_EQ(names.Find(key), table.IndexOfName(key)) << entries.front() << ": " << key;
      EXPECT_EQ(lines.Find(key), table.IndexOf(key)) << entries.front() << ": " << key;
    }
  }
  const Lines empty;
  EXPECT_EQ(LinesIndex(empty, LinesIndex::Key::kName).Find("A"), -1);
}

}  // namespace
}  // namespace velmora

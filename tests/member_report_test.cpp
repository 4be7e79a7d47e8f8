// The member report parser on sample reports of Italian and English hosts and
// on lines made to sit on the edges of its column rules.
#include "operations/member_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/lines.h"

namespace velmora {
namespace {

std::vector<std::string> All(const Lines& lines) {
  std::vector<std::string> all;
  for (int i = 0; i < lines.Count(); ++i) all.emplace_back(lines.Get(i));
  return all;
}

struct Tables {
  std::vector<std::string> names;
  std::vector<std::string> texts;
  std::vector<std::string> types;
};

Tables Parse(const Lines& report) {
  Lines names;
  Lines texts;
  Lines types;
  ParseMemberReport(report, names, texts, types);
  return {All(names), All(texts), All(types)};
}

struct FixtureCase {
  const char* file;
  Tables expected;
};

class MemberReportFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MemberReportFixture, GivesNamesTextsAndTypes) {
  Lines report;
  report.LoadFromFile(std::string(VELMORA_FIXTURES_DIR) + GetParam().file);
  Tables got = Parse(report);
  EXPECT_EQ(got.names, GetParam().expected.names);
  EXPECT_EQ(got.texts, GetParam().expected.texts);
  EXPECT_EQ(got.types, GetParam().expected.types);
}

// The same source file as an Italian and an English host print it, copied by
// CPYSPLF (blank print lines dropped): blocks of about 50 lines, the page
// header only at page tops and falling between a member line and its source
// type for most members; a member without description, one with a description
// of all 50 characters, one with an empty source type, Latin-1 letters.
const Tables kSevenMembers = {
    {"CLSTART", "COPYDEF", "CUSTMNT", "NOTE", "ORD001", "ORD002", "PRTINV"},
    {"CLSTART=Avvio sottosistema notturno", "COPYDEF=Definizioni comuni per /COPY",
     "CUSTMNT=Manutenzione anagrafica clienti, storico modifiche",
     "NOTE=Appunti di sviluppo: citt\xE0 e qualit\xE0", "ORD001=Immissione ordini",
     "ORD002=", "PRTINV=Stampa fatture del mese"},
    {"CLSTART=CLLE", "COPYDEF=", "CUSTMNT=SQLRPGLE", "NOTE=TXT", "ORD001=RPGLE", "ORD002=RPGLE",
     "PRTINV=RPGLE"}};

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
                                                        {"ALFA=CLLE", "BETA=", "ALFA=CLP"}}}));

// A labelled line whose value starts at column 61.
std::string At61(const std::string& label, const std::string& value) {
  std::string line = label;
  line.resize(60, ' ');
  return line + value;
}

struct LineCase {
  const char* what;
  std::vector<std::string> report;
  Tables expected;
};

class MemberReportLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(MemberReportLines, FollowsTheColumnRules) {
  Lines report;
  for (const std::string& line : GetParam().report) report.Add(line);
  Tables got = Parse(report);
  EXPECT_EQ(got.names, GetParam().expected.names) << GetParam().what;
  EXPECT_EQ(got.texts, GetParam().expected.texts) << GetParam().what;
  EXPECT_EQ(got.types, GetParam().expected.types) << GetParam().what;
}

const std::string kMember = "   Membro . . . . . . : MBR";
const std::string kText = "   Testo 'descrizione'  . . : TEXT";
const std::string kType = "   Tipo origine . . . . :";

INSTANTIATE_TEST_SUITE_P(
    EdgeLines, MemberReportLines,
    ::testing::Values(LineCase{"empty report", {}, {}},
                      LineCase{
                          "widths 15, 50 and 10 from column 61",
                          {At61(kMember, "ABCDEFGHIJKLMNOPQ"),
                           At61(kText, std::string(50, 'x') + "CUT"), At61(kType, "SQLRPGLEXXYY")},
                          {{"ABCDEFGHIJKLMNO"},
                           {"ABCDEFGHIJKLMNO=" + std::string(50, 'x')},
                           {"ABCDEFGHIJKLMNO=SQLRPGLEXX"}}},
                      LineCase{"blanks and control characters trimmed from the fields",
                               {At61(kMember, "\t MBR1  "), At61(kText, " two  words \x01")},
                               {{"MBR1"}, {"MBR1=two  words"}, {}}},
                      LineCase{"the field starts at column 61, not 60",
                               {std::string(59, ' ') + "XMBR1 : MBR"},
                               {{"MBR1 : MBR"}, {}, {}}},
                      LineCase{"description and type before the first member ignored",
                               {At61(kText, "orphan"), At61(kType, "RPGLE"), At61(kMember, "M1")},
                               {{"M1"}, {}, {}}},
                      LineCase{"a short member line empties the current member",
                               {At61(kMember, "M1"), kMember, At61(kText, "lost"),
                                At61(kType, "CLLE"), At61(kMember, "M2"), At61(kType, "RPG")},
                               {{"M1", "", "M2"}, {}, {"M2=RPG"}}},
                      LineCase{"the English source type label",
                               {At61(kMember, "M1"), At61("     Source type . . . :", "RPGLE"),
                                At61("     source type . . . :", "CLLE")},
                               {{"M1"}, {}, {"M1=RPGLE"}}},
                      LineCase{"markers match with exact case",
                               {At61(kMember, "M1"), At61("   Membro . . : mbr", "M2"),
                                At61("   Testo . . : text", "lower"),
                                At61("   tipo origine", "clle"), At61(kText, "kept")},
                               {{"M1"}, {"M1=kept"}, {}}},
                      LineCase{"one line may meet all three tests",
                               {At61("Tipo origine : MBR : TEXT", "M1")},
                               {{"M1"}, {"M1=M1"}, {"M1=M1"}}},
                      LineCase{"an empty type line still makes an entry",
                               {At61(kMember, "M1"), kType, At61(kText, "")},
                               {{"M1"}, {"M1="}, {"M1="}}}));

}  // namespace
}  // namespace velmora

// Source sequence numbers and dates on the workstation: the 12 digits, the
// numbering of the lines of a file sent back, the companion file and the
// host commands that carry them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "operations/dated_plan.h"
#include "operations/dates_companion.h"
#include "operations/object_name.h"
#include "operations/source_sql.h"
#include "operations/source_stamp.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/temp_dir.h"
#include "text/byte_blocks.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using testing::TempDir;

// A fixed stamp date passed wherever a date for new lines is needed, so expectations do not depend
// on TodayDate; its six digits are also what the written companion text shows for the added line.
constexpr std::uint32_t kToday = 250612;

// The first six digits are the sequence number, the last six the date, so "000150190502" splits
// into {150, 190502}, and StampText zero-pads both parts back to exactly twelve digits.
TEST(SourceStamp, DigitsBothWays) {
  EXPECT_EQ(ParseStamp("000150190502"), (SourceStamp{150, 190502}));
  EXPECT_EQ(ParseStamp("999999000000"), (SourceStamp{999999, 0}));
  EXPECT_EQ(StampText({150, 190502}), "000150190502");
  EXPECT_EQ(StampText({0, 0}), "000000000000");
  // Rejected in turn: empty, eleven digits, thirteen digits, a letter, a blank, another non-digit
  // and a leading sign; only twelve decimal digits parse.
  for (const char* bad : {"", "00015019050", "0001501905021", "00015019050J", "0001501905 2",
                          "00015}190502", "-00150190502"}) {
    EXPECT_EQ(ParseStamp(bad), std::nullopt) << bad;
  }
}

// The two-digit year cannot be checked beyond the upper bound of 991231, so only day 1–31 and
// month 1–12 are tested.
TEST(SourceStamp, TodayIsAYymmddDate) {
  const std::uint32_t today = TodayDate();
  EXPECT_GE(today % 100, 1u);
  EXPECT_LE(today % 100, 31u);
  EXPECT_GE(today / 100 % 100, 1u);
  EXPECT_LE(today / 100 % 100, 12u);
  EXPECT_LE(today, 991231u);
}

using Kept = std::vector<std::optional<SourceStamp>>;

// kept holds one entry per line of the file sent back: the stamp the host had for an unchanged
// line, or empty for a new or edited line; renumbered says whether StampLines had to number every
// line afresh.
struct StampCase {
  std::string name;
  Kept kept;
  std::vector<SourceStamp> stamps;
  bool renumbered;
};

class StampLinesTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampLinesTest, NumbersAndDatesTheLines) {
  // The file name only shows up in the TooManyLinesError message.
  const StampedLines stamped = StampLines(GetParam().kept, kToday, "A.RPGLE");
  EXPECT_EQ(stamped.stamps, GetParam().stamps);
  EXPECT_EQ(stamped.renumbered, GetParam().renumbered);
}

// An empty optional marks a line that has no stamp of its own and must get a number and today's
// date.
const std::optional<SourceStamp> kNew;

// New lines take the next free numbers after their kept neighbour (100 then 101, 102), or 1 before
// a first line numbered 100. When no whole number fits, as between 100 and 101, after 999999, or
// before 0, every line is renumbered in steps of 100 while kept dates stay. With nothing kept,
// lines are numbered 100, 200 without counting as renumbered.
INSTANTIATE_TEST_SUITE_P(
    Files, StampLinesTest,
    ::testing::Values(
        StampCase{"Empty", {}, {}, false},
        StampCase{"AllKept",
                  {SourceStamp{100, 190502}, SourceStamp{200, 0}},
                  {{100, 190502}, {200, 0}},
                  false},
        // One line edited, one added after it, one deleted: every other line
        // keeps its number and date.
        StampCase{"EditAddDelete",
                  {SourceStamp{100, 190502}, kNew, kNew, SourceStamp{300, 211117},
                   SourceStamp{500, 190502}},
                  {{100, 190502}, {101, kToday}, {102, kToday}, {300, 211117}, {500, 190502}},
                  false},
        StampCase{"AddedAtTheStart",
                  {kNew, SourceStamp{100, 190502}},
                  {{1, kToday}, {100, 190502}},
                  false},
        StampCase{"AddedAtTheEnd",
                  {SourceStamp{100, 190502}, kNew},
                  {{100, 190502}, {101, kToday}},
                  false},
        StampCase{"NoRoomBetweenOneAndOneOhOne",
                  {SourceStamp{100, 190502}, kNew, SourceStamp{101, 211117}},
                  {{100, 190502}, {200, kToday}, {300, 211117}},
                  true},
        StampCase{"TwoLinesWhereOneFits",
                  {SourceStamp{100, 190502}, kNew, kNew, SourceStamp{102, 211117}},
                  {{100, 190502}, {200, kToday}, {300, kToday}, {400, 211117}},
                  true},
        StampCase{"AddedAfter9999_99",
                  {SourceStamp{999999, 190502}, kNew},
                  {{100, 190502}, {200, kToday}},
                  true},
        StampCase{"NoRoomBeforeAZero", {kNew, SourceStamp{0, 0}}, {{100, kToday}, {200, 0}}, true},
        StampCase{"NothingKept", {kNew, kNew}, {{100, kToday}, {200, kToday}}, false},
        // Numbers the host holds out of order stay as they are while no line
        // needs room between them.
        StampCase{"KeptOutOfOrder",
                  {SourceStamp{500, 1}, SourceStamp{200, 2}},
                  {{500, 1}, {200, 2}},
                  false}),
    [](const ::testing::TestParamInfo<StampCase>& info) { return info.param.name; });

// Keeping 999999 on the first line leaves no room for the rest, forcing a renumber. The step
// shrinks so count × step stays within 999999: 9999 × 100 = 999900 fits, 10000 × 100 does not, so
// 10000 lines step by 10, and from 100000 lines they step by 1.
TEST(StampLines, ManyLinesAreNumberedInSmallerSteps) {
  for (const auto& [count, step] : std::vector<std::pair<std::size_t, std::uint32_t>>{
           {9999, 100}, {10000, 10}, {99999, 10}, {100000, 1}, {999999, 1}}) {
    Kept kept(count);
    kept[0] = SourceStamp{999999, 190502};
    const StampedLines stamped = StampLines(kept, kToday, "BIG.RPGLE");
    EXPECT_EQ(stamped.stamps.front(), (SourceStamp{step, 190502})) << count;
    EXPECT_EQ(stamped.stamps.back(),
              (SourceStamp{static_cast<std::uint32_t>(count) * step, kToday}))
        << count;
  }
  // A million lines cannot all get distinct numbers from 1 to 999999, so numbering is refused
  // rather than done.
  EXPECT_THROW_MSG(StampLines(Kept(1000000), kToday, "BIG.RPGLE"), TooManyLinesError,
                   "BIG.RPGLE has 1000000 lines, more than the 999999 that sequence numbers up to "
                   "9999.99 can tell apart.");
}

// bytes is the raw companion file; texts and stamps are what each readable line yields after and
// in its first twelve digits; damaged counts the lines that had no valid stamp.
struct CompanionCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> texts;
  std::vector<SourceStamp> stamps;
  std::size_t damaged;
};

class CompanionTest : public ::testing::TestWithParam<CompanionCase> {};

TEST_P(CompanionTest, ReadsWhatItCanAndCountsTheRest) {
  MemoryStream bytes;
  bytes.Write(GetParam().bytes);
  const Companion companion = ParseCompanion(std::move(bytes));
  EXPECT_EQ(std::vector<std::string>(companion.texts.begin(), companion.texts.end()),
            GetParam().texts);
  EXPECT_EQ(companion.stamps, GetParam().stamps);
  EXPECT_EQ(companion.damaged, GetParam().damaged);
}

// A CR LF or a lone LF ends a line, and a last line without an ending still counts. A line of only
// twelve digits has empty text. In Damaged, a non-digit in the stamp, a line too short and an
// empty line give the count of 3 and are left out of texts and stamps. The explicit length 17
// keeps the embedded NUL, which passes through with the other bytes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Files, CompanionTest,
    ::testing::Values(CompanionCase{"Empty", "", {}, {}, 0},
                      CompanionCase{"Lines",
                                    "000100190502     H DFTACTGRP(*NO)\r\n000150000000\r\n",
                                    {"     H DFTACTGRP(*NO)", ""},
                                    {{100, 190502}, {150, 0}},
                                    0},
                      CompanionCase{"LastLineWithoutLineEnd",
                                    "000100190502a\r\n000200190502b",
                                    {"a", "b"},
                                    {{100, 190502}, {200, 190502}},
                                    0},
                      CompanionCase{"LoneLineFeeds",
                                    "000100190502a\n000200190502b\n",
                                    {"a", "b"},
                                    {{100, 190502}, {200, 190502}},
                                    0},
                      CompanionCase{
                          "Damaged",
                          "000100190502a\r\n0001X0190502b\r\nshort\r\n\r\n000300190502c\r\n",
                          {"a", "c"},
                          {{100, 190502}, {300, 190502}},
                          3},
                      CompanionCase{"BytesOfAnyKind",
                                    std::string("000100190502\xe8\0\x1a\r\n", 17),
                                    {std::string("\xe8\0\x1a", 3)},
                                    {{100, 190502}},
                                    0}),
    [](const ::testing::TestParamInfo<CompanionCase>& info) { return info.param.name; });

// The companion keeps the source's own file name, under .velmora/dates inside the source's folder.
TEST(CompanionFile, LivesInTheStateFolderBesideTheSource) {
  const std::string folder = std::string("LIB") + kPathSeparator + "QRPGLESRC" + kPathSeparator;
  EXPECT_EQ(CompanionPath(folder + "ORD001.RPGLE"),
            folder + ".velmora" + kPathSeparator + "dates" + kPathSeparator + "ORD001.RPGLE");
}

// A missing companion reads as nullopt. The folders are created first, and a writer destroyed
// before Commit leaves no file. Commit writes each line as the twelve stamp digits, then the text,
// then CR LF, so an empty text leaves the bare digits.
TEST(CompanionFile, WrittenWholeAndReadBack) {
  TempDir dir;
  const std::string source = dir.Path() + "ORD001.RPGLE";
  EXPECT_EQ(ReadCompanion(CompanionPath(source)), std::nullopt);
  CreateCompanionFolders(source);
  {
    CompanionWriter writer(CompanionPath(source));
    writer.Add({100, 190502}, "first");
    writer.Add({101, kToday}, "");
    // Destroyed without Commit: nothing is written.
  }
  EXPECT_FALSE(dir.Exists(".velmora/dates/ORD001.RPGLE"));
  CompanionWriter writer(CompanionPath(source));
  writer.Add({100, 190502}, "first");
  writer.Add({101, kToday}, "");
  writer.Commit();
  EXPECT_EQ(dir.Read(".velmora/dates/ORD001.RPGLE"), "000100190502first\r\n000101250612\r\n");
  const std::optional<Companion> read = ReadCompanion(CompanionPath(source));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->stamps, (std::vector<SourceStamp>{{100, 190502}, {101, kToday}}));
  // unreadable stays false for a companion that was found and read.
  EXPECT_FALSE(read->unreadable);
}

// Builds a companion from literal bytes through the same ParseCompanion path the file reader is
// tested with.
Companion CompanionOf(const std::string& bytes) {
  MemoryStream stream;
  stream.Write(bytes);
  return ParseCompanion(std::move(stream));
}

Lines LinesOf(const std::string& text) {
  Lines lines;
  lines.SetText(text);
  return lines;
}

// Edit one line, add one, delete one: every other line keeps its number and
// date, the edited and the added line are dated today between their
// neighbours.
TEST(DatedPlan, UnchangedLinesKeepTheHostsStamps) {
  // Matching is exact apart from trailing blanks: SECOND no longer equals second, so it becomes
  // 101 dated today; fourth is gone and added follows third as 301. "fifth   " matches fifth and
  // keeps {500, 0}, and the planned text drops the trailing blanks.
  const Companion held = CompanionOf(
      "000100190502first\r\n000200190502second\r\n000300211117third\r\n"
      "000400211117fourth\r\n000500000000fifth\r\n");
  const Lines file = LinesOf("first\r\nSECOND\r\nthird\r\nadded\r\nfifth   \r\n");
  const DatedPlan plan = PlanDatedLines(file, &held, kToday, "A.RPGLE");
  EXPECT_EQ(plan.texts,
            (std::vector<std::string_view>{"first", "SECOND", "third", "added", "fifth"}));
  EXPECT_EQ(plan.stamps,
            (std::vector<SourceStamp>{
                {100, 190502}, {101, kToday}, {300, 211117}, {301, kToday}, {500, 0}}));
  EXPECT_FALSE(plan.renumbered);
}

TEST(DatedPlan, WithoutACompanionEveryLineIsNewAsTheHostNumbersThem) {
  // Without a companion nothing is kept, so the lines are numbered 100, 200, dated today, and that
  // is not reported as a renumber.
  const DatedPlan plan = PlanDatedLines(LinesOf("a\r\nb\r\n"), nullptr, kToday, "A.RPGLE");
  EXPECT_EQ(plan.stamps, (std::vector<SourceStamp>{{100, kToday}, {200, kToday}}));
  EXPECT_FALSE(plan.renumbered);
}

// "a  " in the companion matches "a" in the file, and "c " matches c. The companion's "broken"
// line was damaged and dropped, so the file's broken line finds no match and gets 101 with today's
// date.
TEST(DatedPlan, TrailingBlanksAreNoChangeAndDamagedLinesAreNew) {
  const Companion held = CompanionOf("000100190502a  \r\nbroken\r\n000300190502c\r\n");
  EXPECT_EQ(held.damaged, 1u);
  const DatedPlan plan = PlanDatedLines(LinesOf("a\r\nbroken\r\nc \r\n"), &held, kToday, "A.RPGLE");
  EXPECT_EQ(plan.stamps, (std::vector<SourceStamp>{{100, 190502}, {101, kToday}, {300, 190502}}));
}

// Between 100 and 101 there is no whole number for the new line, so all three are renumbered 100,
// 200, 300 and the two kept lines carry their old dates.
TEST(DatedPlan, NoRoomRenumbersWithDatesKept) {
  const Companion held = CompanionOf("000100190502a\r\n000101211117b\r\n");
  const DatedPlan plan = PlanDatedLines(LinesOf("a\r\nnew\r\nb\r\n"), &held, kToday, "A.RPGLE");
  EXPECT_EQ(plan.stamps, (std::vector<SourceStamp>{{100, 190502}, {200, kToday}, {300, 211117}}));
  EXPECT_TRUE(plan.renumbered);
}

// The shape is the text column's length and CCSID. Names are uppercased (devlib becomes DEVLIB),
// and apostrophes inside the SQL literal are doubled. The dated and upload tables are CHAR(112):
// twelve stamp digits plus 100 text bytes, read in RRN order so records keep their order. The
// insert splits each row back, scaling the first six digits by 0.01 into SRCSEQ.
TEST(SourceSql, TheCommandsAsTheHostGetsThem) {
  const SourceShape shape{100, 280};
  EXPECT_EQ(ShapeQueryCommand("devlib", "QRPGLESRC"),
            "RUNSQL SQL('CREATE TABLE QTEMP/VLMC AS (SELECT DIGITS(DEC(LENGTH, 5, 0)) CONCAT "
            "DIGITS(DEC(COALESCE(CCSID, 0), 5, 0)) AS L FROM QSYS2/SYSCOLUMNS WHERE "
            "SYSTEM_TABLE_SCHEMA = ''DEVLIB'' AND SYSTEM_TABLE_NAME = ''QRPGLESRC'' AND "
            "SYSTEM_COLUMN_NAME = ''SRCDTA'') WITH DATA') COMMIT(*NONE)");
  EXPECT_EQ(CreateAliasCommand("devlib", "QRPGLESRC", "Ord001"),
            "RUNSQL SQL('CREATE ALIAS QTEMP/VLMA FOR DEVLIB/QRPGLESRC(ORD001)') COMMIT(*NONE)");
  EXPECT_EQ(CreateDatedTableCommand(shape),
            "RUNSQL SQL('CREATE TABLE QTEMP/VLMF AS (SELECT CAST(DIGITS(SRCSEQ) CONCAT "
            "DIGITS(SRCDAT) CONCAT SRCDTA AS CHAR(112) CCSID 280) AS L FROM QTEMP/VLMA A ORDER "
            "BY RRN(A)) WITH DATA') COMMIT(*NONE)");
  EXPECT_EQ(CreateUploadTableCommand(shape),
            "RUNSQL SQL('CREATE TABLE QTEMP/VLMU (L CHAR(112) CCSID 280 NOT NULL)') "
            "COMMIT(*NONE)");
  EXPECT_EQ(CreateSourceCopyCommand(shape),
            "CRTSRCPF FILE(QTEMP/VLMS) RCDLEN(112) MBR(VLMS) CCSID(280)");
  EXPECT_EQ(InsertDatedLinesCommand(),
            "RUNSQL SQL('INSERT INTO QTEMP/VLMS (SRCSEQ, SRCDAT, SRCDTA) SELECT "
            "DEC(SUBSTR(L, 1, 6), 6, 0) * 0.01, DEC(SUBSTR(L, 7, 6), 6, 0), SUBSTR(L, 13) FROM "
            "QTEMP/VLMU U ORDER BY RRN(U)') COMMIT(*NONE)");
  EXPECT_EQ(ReplaceMemberCommand("DEVLIB", "QRPGLESRC", "ORD001"),
            "CPYF FROMFILE(QTEMP/VLMS) TOFILE(DEVLIB/QRPGLESRC) FROMMBR(VLMS) TOMBR(ORD001) "
            "MBROPT(*REPLACE)");
  EXPECT_EQ(DropTableCommand(kDatedTable), "RUNSQL SQL('DROP TABLE QTEMP/VLMF') COMMIT(*NONE)");
  EXPECT_EQ(DropAliasCommand(), "RUNSQL SQL('DROP ALIAS QTEMP/VLMA') COMMIT(*NONE)");
  EXPECT_EQ(DeleteSourceCopyCommand(), "DLTF FILE(QTEMP/VLMS)");
}

// Names holding $, ., # or @ are put in double quotes; A_1 stays bare.
TEST(SourceSql, NamesAnOrdinaryIdentifierCannotHoldAreDelimited) {
  EXPECT_EQ(CreateAliasCommand("$LIB", "Q.SRC", "CUST.V2"),
            "RUNSQL SQL('CREATE ALIAS QTEMP/VLMA FOR \"$LIB\"/\"Q.SRC\"(\"CUST.V2\")') "
            "COMMIT(*NONE)");
  EXPECT_EQ(CreateAliasCommand("A_1", "B#", "@M"),
            "RUNSQL SQL('CREATE ALIAS QTEMP/VLMA FOR A_1/\"B#\"(\"@M\")') COMMIT(*NONE)");
}

// An apostrophe, eleven characters or a blank makes the name fail with ObjectNameError, so no
// command text with such a name is ever returned.
TEST(SourceSql, NamesOutsideTheRuleAreRefusedBeforeAnyCommand) {
  EXPECT_THROW(CreateAliasCommand("LIB", "FILE", "M') COMMIT(*NONE) X"), ObjectNameError);
  EXPECT_THROW(CreateAliasCommand("LIB", "FILE", "ELEVENCHARS"), ObjectNameError);
  EXPECT_THROW(ShapeQueryCommand("LIB'", "FILE"), ObjectNameError);
  EXPECT_THROW(ReplaceMemberCommand("LIB", "FILE", "A B"), ObjectNameError);
}

// Ten-character names and a five-digit CCSID give the longest text each builder can produce, and
// each must still fit with the RCMD prefix. For 990 apostrophes, doubling gives 1980 characters,
// the RUNSQL wrapper adds 12 + 16 and RCMD 5 more, totalling 2013, so it is refused.
TEST(SourceSql, TheLongestCommandsStayWithinTheSubcommandLimit) {
  const std::string name(10, 'N');
  const SourceShape widest{kMaxSourceText, 65533};
  for (const std::string& command :
       {ShapeQueryCommand(name, name), CreateAliasCommand("$" + name.substr(1), name, name),
        CreateDatedTableCommand(widest), CreateUploadTableCommand(widest),
        CreateSourceCopyCommand(widest), InsertDatedLinesCommand(),
        ReplaceMemberCommand(name, name, name)}) {
    EXPECT_LE(std::string("RCMD ").size() + command.size(), kMaxSubcommand) << command;
  }
  EXPECT_THROW_MSG(RunSqlCommand(std::string(990, '\'')), Error,
                   "The host command for source dates would be 2013 characters long, more than "
                   "the 1000 that the host's FTP server takes.");
}

// The record holds five digits of length and five of CCSID, matching the shape query's
// DIGITS(DEC(..., 5, 0)) pair. A length of 0 or above 32754, a CCSID above 65535, a wrong width or
// a non-digit is refused. A missing CCSID arrives as 0 through the query's COALESCE, and
// ShapeProblem names it.
TEST(SourceSql, TheShapeRecord) {
  EXPECT_EQ(ParseShapeRecord("0010000280"), (SourceShape{100, 280}));
  EXPECT_EQ(ParseShapeRecord("3275465535"), (SourceShape{32754, 65535}));
  for (const char* bad : {"", "001000028", "00100002800", "0000000280", "3275500280", "0010065536",
                          "00100 0280", "001000028X"}) {
    EXPECT_EQ(ParseShapeRecord(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(ShapeProblem({100, 280}), "");
  EXPECT_EQ(ShapeProblem({100, 65535}), "has CCSID 65535, whose text the host sends unconverted");
  EXPECT_EQ(ShapeProblem({100, 0}), "has a text column without a CCSID");
}

}  // namespace
}  // namespace velmora

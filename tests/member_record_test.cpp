// The record of what was written: its text written and read back, every
// kind of damage refused as a whole, the file in the member folder's
// .velmora (missing, damaged, too large, replaced), and the record after a
// run.
#include "operations/member_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Digests in the accepted form: 64 lower-case hex digits; the damage cases below show that
// capitals or 63 digits are refused.
const std::string kDigestA(64, 'a');
const std::string kDigestB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Fields in order: member, file, change moment, record count, source digest, size, description
// digest. Only member, file and source digest vary; the moment, count "64", size 2210 and
// description digest kDigestB are fixed, so two Entry calls with the same arguments compare equal.
RecordEntry Entry(std::string member, std::string file, std::string sha256 = kDigestA) {
  return {std::move(member), std::move(file), "2026-03-14 10:15:20", "64", std::move(sha256), 2210,
          kDigestB};
}

TEST(MemberRecordText, EntriesComeBackAsWritten) {
  // Three entries at the edges: the common case; empty moment and count with an empty description
  // digest; and a 15-digit count with size 18446744073709551615 (the largest 64-bit value) and no
  // description digest at all.
  const MemberRecord record{"DEVLIB/QRPGLESRC",
                            {Entry("ORD001", "ORD001.RPGLE"),
                             {"CUST.V2", "CUST.V2", "", "", kDigestB, 0, ""},
                             {"$LONGNAME9", "$LONGNAME9.SQLRPGLE", "1999-12-31", "123456789012345",
                              kDigestA, 18446744073709551615u, std::nullopt}}};
  // Each line is checked as text before the parse, so that a format which is wrong in both writer
  // and reader cannot pass by round-tripping alone.
  const std::string text = FormatRecord(record);
  const std::size_t first_end = text.find('\n');
  EXPECT_EQ(text.substr(0, first_end), "velmora-record 1 DEVLIB/QRPGLESRC");
  // The length runs to and includes the second '\n', so the line end itself is checked too.
  EXPECT_EQ(
      text.substr(first_end + 1, text.find('\n', first_end + 1) - first_end),
      "ORD001\tORD001.RPGLE\t2026-03-14 10:15:20\t64\t" + kDigestA + "\t2210\t" + kDigestB + "\n");
  // No description: an empty seventh field; not known: none at all.
  EXPECT_NE(text.find("\nCUST.V2\tCUST.V2\t\t\t" + kDigestB + "\t0\t\n"), std::string::npos);
  // The size is written as plain decimal, even at 2^64 - 1.
  EXPECT_NE(text.find("\t18446744073709551615\n"), std::string::npos);
  EXPECT_EQ(ParseRecord(text), record);
  // A record with no entries is only its header line and still parses back equal.
  const MemberRecord empty{"L/F", {}};
  EXPECT_EQ(ParseRecord(FormatRecord(empty)), empty);
}

// A CRLF line end is read like a '\n'. A six-field line gives a description digest of nullopt, not
// "".
TEST(MemberRecordText, LineEndsTurnedToCrLfStillRead) {
  EXPECT_EQ(
      ParseRecord("velmora-record 1 L/F\r\nORD001\tORD001.RPGLE\t\t\t" + kDigestA + "\t5\r\n"),
      (MemberRecord{"L/F", {{"ORD001", "ORD001.RPGLE", "", "", kDigestA, 5, std::nullopt}}}));
}

// A record written before descriptions were recorded has six fields a line:
// it loads, each description not known, beside lines that have one.
TEST(MemberRecordText, LinesWithoutTheDescriptionDigestLoadItAsNotKnown) {
  // Three forms side by side in one record: six fields (A), seven with a digest (B), and seven
  // with an empty seventh field (C).
  const std::optional<MemberRecord> record =
      ParseRecord("velmora-record 1 L/F\nA\tA.RPGLE\t\t\t" + kDigestA + "\t5\nB\tB.RPGLE\t\t\t" +
                  kDigestA + "\t5\t" + kDigestB + "\nC\tC.RPGLE\t\t\t" + kDigestA + "\t5\t\n");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->entries.size(), 3u);
  // nullopt means the description was not known, while "" means it was known to be absent. The
  // parse must keep the two apart.
  EXPECT_EQ(record->entries[0].text_sha256, std::nullopt);
  EXPECT_EQ(record->entries[1].text_sha256, kDigestB);
  EXPECT_EQ(record->entries[2].text_sha256, "");
}

struct DamageCase {
  const char* what;
  std::string text;
};

// Lets gtest name each failing parameter by its what text instead of dumping the struct's bytes.
void PrintTo(const DamageCase& damage, std::ostream* out) {
  *out << damage.what;
}

class MemberRecordDamage : public ::testing::TestWithParam<DamageCase> {};

// Any damage anywhere gives nullopt for the whole text. No partial record is returned.
TEST_P(MemberRecordDamage, IsNoRecord) {
  EXPECT_EQ(ParseRecord(GetParam().text), std::nullopt) << GetParam().what;
}

const std::string kHead = "velmora-record 1 DEVLIB/QRPGLESRC\n";
// A good line with one field replaced.
std::string Line(std::string member = "ORD001", std::string file = "ORD001.RPGLE",
                 std::string moment = "2026-03-14 10:15:20", std::string records = "64",
                 std::string digest = kDigestA, std::string size = "2210") {
  // Only six fields. The description-digest cases strip the final '\n' and append a seventh or
  // eighth field.
  return member + "\t" + file + "\t" + moment + "\t" + records + "\t" + digest + "\t" + size + "\n";
}

// Limits traced by the cases: the member must start with a letter or $ and is at most 10
// characters ("ABCDEFGHIJK" is 11). The count is at most 15 digits (16 nines are refused, 15
// digits load above). The size must fit 64 bits (18446744073709551616 is 2^64). Members compare
// without case, so "ord001" after "ORD001" is a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MemberRecordDamage,
    ::testing::Values(
        DamageCase{"empty file", ""}, DamageCase{"another program's file", "[record]\nA=1\n"},
        DamageCase{"another version", "velmora-record 2 DEVLIB/QRPGLESRC\n" + Line()},
        DamageCase{"first line without its end", "velmora-record 1 DEVLIB/QRPGLESRC"},
        DamageCase{"no source file", "velmora-record 1\n" + Line()},
        DamageCase{"no file of the library", "velmora-record 1 DEVLIB\n" + Line()},
        DamageCase{"source file not names", "velmora-record 1 DEV LIB/1FILE\n" + Line()},
        DamageCase{"cut inside a line", kHead + Line().substr(0, 20)},
        DamageCase{"five fields", kHead + "ORD001\tORD001.RPGLE\t\t64\t" + kDigestA + "\n"},
        DamageCase{"description digest not a digest",
                   kHead + Line().substr(0, Line().size() - 1) + "\tmore\n"},
        DamageCase{"description digest in capitals", kHead + Line().substr(0, Line().size() - 1) +
                                                         "\t" + std::string(64, 'B') + "\n"},
        DamageCase{"eight fields",
                   kHead + Line().substr(0, Line().size() - 1) + "\t" + kDigestB + "\t\n"},
        DamageCase{"an empty line", kHead + Line() + "\n"},
        DamageCase{"member not a name", kHead + Line("1ABC")},
        DamageCase{"member too long", kHead + Line("ABCDEFGHIJK")},
        DamageCase{"member empty", kHead + Line("")},
        DamageCase{"file in a folder", kHead + Line("ORD001", "sub/ORD001.RPGLE")},
        DamageCase{"file in a Windows folder", kHead + Line("ORD001", "..\\ORD001.RPGLE")},
        DamageCase{"file on a drive", kHead + Line("ORD001", "C:ORD001")},
        DamageCase{"file the parent folder", kHead + Line("ORD001", "..")},
        DamageCase{"file empty", kHead + Line("ORD001", "")},
        DamageCase{"file with a control character", kHead + Line("ORD001",
                                                                 "ORD\x1b"
                                                                 "001")},
        DamageCase{"moment not in its form", kHead + Line("ORD001", "A", "2026-3-14")},
        DamageCase{"moment with a letter", kHead + Line("ORD001", "A", "2026-03-14 10:15:2x")},
        DamageCase{"count not digits", kHead + Line("ORD001", "A", "", "6 4")},
        DamageCase{"count too long", kHead + Line("ORD001", "A", "", std::string(16, '9'))},
        DamageCase{"digest in capitals", kHead + Line("ORD001", "A", "", "", std::string(64, 'A'))},
        DamageCase{"digest short", kHead + Line("ORD001", "A", "", "", std::string(63, 'a'))},
        DamageCase{"size empty", kHead + Line("ORD001", "A", "", "", kDigestA, "")},
        DamageCase{"size negative", kHead + Line("ORD001", "A", "", "", kDigestA, "-1")},
        DamageCase{"size past 64 bits",
                   kHead + Line("ORD001", "A", "", "", kDigestA, "18446744073709551616")},
        DamageCase{"member twice", kHead + Line() + Line("ord001", "other.RPGLE")},
        DamageCase{"bytes of no text", kHead + std::string("\0\xff\t\n", 4)}));

// First pass: no file exists. Second pass: a record saved for TESTLIB. Loading DEVLIB must give
// nullopt without unusable both times, because a record of another source file is not damage.
TEST(MemberRecordFile, MissingOrOfAnotherFileIsNoRecordAndNoWarning) {
  testing::TempDir folder;
  for (int saved = 0; saved < 2; ++saved) {
    const LoadedRecord loaded = LoadRecord(folder.Path(), "DEVLIB/QRPGLESRC");
    EXPECT_EQ(loaded.entries, std::nullopt);
    EXPECT_FALSE(loaded.unusable);
    SaveRecord(folder.Path(), {"TESTLIB/QRPGLESRC", {Entry("ORD001", "ORD001.RPGLE")}});
  }
  // The source file name is matched without regard to case.
  EXPECT_EQ(LoadRecord(folder.Path(), "testlib/qrpglesrc").entries,
            std::vector<RecordEntry>{Entry("ORD001", "ORD001.RPGLE")});
}

TEST(MemberRecordFile, SavedRecordLoadsAndReplacesTheOldOne) {
  testing::TempDir folder;
  // Saved first, so the second save has to replace it rather than add to it.
  SaveRecord(folder.Path(), {"DEVLIB/QRPGLESRC", {Entry("OLD", "OLD.CLLE")}});
  const std::vector<RecordEntry> entries = {Entry("ORD001", "ORD001.RPGLE"),
                                            Entry("ORD002", "ORD002.RPGLE", kDigestB)};
  SaveRecord(folder.Path(), {"DEVLIB/QRPGLESRC", entries});
  const LoadedRecord loaded = LoadRecord(folder.Path(), "DEVLIB/QRPGLESRC");
  EXPECT_EQ(loaded.entries, entries);
  EXPECT_FALSE(loaded.unusable);
  // The record lives at <folder>.velmora<separator>record.
  EXPECT_EQ(RecordPath(folder.Path()), folder.Path() + ".velmora" + kPathSeparator + "record");
  // Only "record" may remain in .velmora, so a save leaves no side file of its own behind.
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder.Path() + ".velmora")) {
    names.push_back(item.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"record"});
}

TEST(MemberRecordFile, DamagedOrTooLargeIsUnusable) {
  testing::TempDir damaged;
  damaged.Write(".velmora/record", kHead + Line("1ABC"));
  testing::TempDir too_large;
  std::string large = kHead;
  while (large.size() <= kMaxRecordSize) large += Line();
  too_large.Write(".velmora/record", large);
  for (const testing::TempDir* folder : {&damaged, &too_large}) {
    const LoadedRecord loaded = LoadRecord(folder->Path(), "DEVLIB/QRPGLESRC");
    EXPECT_EQ(loaded.entries, std::nullopt) << folder->Path();
    EXPECT_TRUE(loaded.unusable) << folder->Path();
  }
}

// A written entry removes any kept entry with the same member (compared without case, so "beta"
// replaces "BETA") or the same file. The result is ordered by member without case: ALFA, beta,
// DELTA, GAMMA, ZETA.
TEST(MemberRecordMerge, TheRunsEntriesReplaceTheirMembersAndFiles) {
  const std::vector<RecordEntry> kept = {Entry("ZETA", "ZETA.RPGLE"), Entry("ALFA", "ALFA.RPGLE"),
                                         Entry("BETA", "BETA.CLLE"), Entry("GAMMA", "gamma.txt")};
  const std::vector<RecordEntry> written = {Entry("beta", "BETA.RPGLE", kDigestB),
                                            Entry("DELTA", "GAMMA.TXT", kDigestB)};
  EXPECT_EQ(MergedRecord(kept, written, FileNameRule::kExact),
            (std::vector<RecordEntry>{Entry("ALFA", "ALFA.RPGLE"), written[0], written[1],
                                      Entry("GAMMA", "gamma.txt"), Entry("ZETA", "ZETA.RPGLE")}));
  // Under kWindows, "GAMMA.TXT" names the same file as "gamma.txt", so kept GAMMA is also dropped.
  // Under kExact the two differ, and GAMMA stays.
  EXPECT_EQ(MergedRecord(kept, written, FileNameRule::kWindows),
            (std::vector<RecordEntry>{Entry("ALFA", "ALFA.RPGLE"), written[0], written[1],
                                      Entry("ZETA", "ZETA.RPGLE")}));
  EXPECT_EQ(MergedRecord({}, {}, FileNameRule::kExact), std::vector<RecordEntry>{});
}

// A run may write one member twice: Get Files of ORD001 and ord001. The
// record keeps the member once, as its last write left it, and so stays a
// record.
TEST(MemberRecordMerge, AMemberWrittenTwiceIsKeptOnceAsItsLastWrite) {
  // Traced: kept A is replaced by written A, which is replaced by later "a" (same member, another
  // file). The first B is replaced by the last B. That leaves exactly written[2] and written[3].
  const std::vector<RecordEntry> kept = {Entry("A", "A.RPGLE")};
  const std::vector<RecordEntry> written = {Entry("A", "A.RPGLE", kDigestB), Entry("B", "B.RPGLE"),
                                            Entry("a", "a.CLLE"), Entry("B", "B.RPGLE", kDigestB)};
  const std::vector<RecordEntry> merged = MergedRecord(kept, written, FileNameRule::kExact);
  EXPECT_EQ(merged, (std::vector<RecordEntry>{written[2], written[3]}));
  // The merged list has no member twice, so it formats to text that passes the "member twice"
  // check and reads back equal.
  const std::optional<MemberRecord> read = ParseRecord(FormatRecord({"DEVLIB/QRPGLESRC", merged}));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->entries, merged);
}

}  // namespace
}  // namespace velmora

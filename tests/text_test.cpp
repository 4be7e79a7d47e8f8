// Lines and the shared text and path rules, on byte strings and real files.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/error.h"
#include "text/lines.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// Copies every line into a vector so that a whole split result is compared in one EXPECT_EQ and
// printed in full when it differs.
std::vector<std::string> All(const Lines& lines) {
  std::vector<std::string> all;
  for (int i = 0; i < lines.Count(); ++i) all.emplace_back(lines.Get(i));
  return all;
}

// One text to split and the lines it must give, in order.
struct SplitCase {
  std::string text;
  std::vector<std::string> lines;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsAtEveryKindOfLineEnd) {
  Lines lines;
  lines.SetText(GetParam().text);
  EXPECT_EQ(All(lines), GetParam().lines);
}

using namespace std::string_literals;

// Traced from the cases: LF then CR are two line ends ("a\n\rb" gives an empty middle line) while
// CR LF is one; "a\r\r\nb" is a lone CR followed by CR LF; a final line end adds no empty last
// line ("a\n\nb\n" gives three); NULs, tabs, trailing spaces and bytes above 0x7F stay inside the
// line.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"\r\n", {""}}, SplitCase{"a\r\nb", {"a", "b"}},
                      SplitCase{"a\r\n\r\n", {"a", ""}}, SplitCase{"a\n\rb", {"a", "", "b"}},
                      SplitCase{"a\rb\nc", {"a", "b", "c"}}, SplitCase{"a\r\r\nb", {"a", "", "b"}},
                      SplitCase{"a\n\nb\n", {"a", "", "b"}}, SplitCase{"\n", {""}},
                      SplitCase{"a\0b\r\nc"s, {"a\0b"s, "c"}},
                      SplitCase{"a\r\n\0b"s, {"a", "\0b"s}}, SplitCase{"\0"s, {"\0"s}},
                      SplitCase{"\0\r\0"s, {"\0"s, "\0"s}},
                      SplitCase{"\xe0\xff\tx \r\n", {"\xe0\xff\tx "}}));

// A download arrives in several blocks. Line ends, CR LF pairs and NULs that
// fall on a block boundary must split exactly as they do in one piece.
TEST(SplitAcrossBlocks, MatchesSplittingInOnePiece) {
  // With blocks of 1000 bytes, a line of 998 to 1001 bytes puts the ending just before, across, at
  // the start of and past the block boundary; at 999 a two-byte ending such as CR LF is cut in
  // half.
  const std::size_t boundary = 1000;
  // NUL is not a line end, so "\0" and "\r\0" check that a NUL next to the boundary stays in its
  // line and that a CR followed by a NUL in the next block still counts as a lone CR.
  for (std::string ending : {"\r\n"s, "\n\r"s, "\r"s, "\0"s, "\r\0"s}) {
    for (std::size_t before : {boundary - 2, boundary - 1, boundary, boundary + 1}) {
      std::string text = std::string(before, 'x') + ending + "tail\r\n";
      Lines whole;
      whole.SetText(text);
      MemoryStream stream(boundary);
      stream.Write(text);
      // Without two blocks the split path would not run and the comparison would prove nothing.
      ASSERT_EQ(stream.Blocks().size(), 2u);
      Lines split;
      split.SetText(std::move(stream));
      EXPECT_EQ(All(split), All(whole)) << "line of " << before << " bytes";
    }
  }
}

// Lone CRs in a long text: each line must cost its own length, not a search
// of the rest of the text (this input takes minutes when it does).
TEST(SplitAcrossBlocks, LongTextOfLoneCrs) {
  std::string text;
  // 200000 lines ended by lone CRs plus "last" ended by LF give 200001 lines, the last at index
  // 200000.
  for (int i = 0; i < 200000; ++i) text += "line\r";
  text += "last\n";
  Lines lines;
  lines.SetText(text);
  ASSERT_EQ(lines.Count(), 200001);
  EXPECT_EQ(lines.Get(200000), "last");
}

// The last line gets CR LF too, so an empty list gives "" while one empty line gives "\r\n", and
// TextSize must equal the length of that text.
TEST(LinesText, EveryLineEndsWithCrLf) {
  Lines lines;
  EXPECT_EQ(lines.GetText(), "");
  lines.Add("");
  EXPECT_EQ(lines.GetText(), "\r\n");
  lines.Clear();
  lines.SetText("a\nb\rc");
  EXPECT_EQ(lines.GetText(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(lines.TextSize(), lines.GetText().size());
}

// The text is 72 + 2 + 7 = 81 bytes; with a limit of 32 the 70-byte line must be cut inside
// itself, and no callback may receive an empty piece.
TEST(LinesText, PiecesNeverExceedTheLimitAndJoinToTheText) {
  Lines lines;
  lines.Add(std::string(70, 'x'));
  lines.Add("");
  lines.Add("short");
  std::string joined;
  lines.WriteText(32, [&](std::string_view piece) {
    EXPECT_LE(piece.size(), 32u);
    EXPECT_FALSE(piece.empty());
    joined.append(piece);
  });
  EXPECT_EQ(joined, lines.GetText());
}

TEST(LinesEdit, AddKeepsDuplicatesAndViewsStayValid) {
  Lines lines;
  lines.Add("x");
  // The view is taken before 100000 more Adds; reading "x" through it afterwards checks that
  // growth never moves the bytes of lines already stored.
  std::string_view first = lines.Get(0);
  for (int i = 0; i < 100000; ++i) lines.Add("x");
  EXPECT_EQ(first, "x");
  EXPECT_EQ(lines.Count(), 100001);
  Lines other;
  other.SetText("a\r\nb");
  // Adding a list to itself doubles "a", "b" to four lines rather than looping, so index 3 is the
  // second "b"; duplicates are kept throughout.
  other.AddStrings(other);
  other.AddStrings(lines);
  EXPECT_EQ(other.Count(), 4 + 100001);
  EXPECT_EQ(other.Get(3), "b");
  // Indexes below zero and equal to Count both throw std::out_of_range instead of reading outside
  // the list.
  EXPECT_THROW(other.Get(-1), std::out_of_range);
  EXPECT_THROW(other.Get(other.Count()), std::out_of_range);
}

TEST(LinesLookup, IgnoresLetterCase) {
  Lines lines;
  // IndexOf matches a whole line without regard to case, never a prefix; IndexOfName matches the
  // text before the first '=', so "A=B=C" has the value "B=C", "=empty" has the empty name, a line
  // without '=' has no name, and ValueFromIndex gives "" for it; the high-byte letter pair folds
  // as SameTextIgnoringCase does.
  lines.SetText("ORD001\r\nMBR1=RPGLE\r\nA=B=C\r\nnoequals\r\n=empty\r\nCAF\xc9=x\r\nZ=");
  EXPECT_EQ(lines.IndexOf("ord001"), 0);
  EXPECT_EQ(lines.IndexOf("ORD00"), -1);
  EXPECT_EQ(lines.IndexOf("mbr1"), -1);
  EXPECT_EQ(lines.IndexOfName("mbr1"), 1);
  EXPECT_EQ(lines.ValueFromIndex(1), "RPGLE");
  EXPECT_EQ(lines.ValueFromIndex(lines.IndexOfName("a")), "B=C");
  EXPECT_EQ(lines.IndexOfName("noequals"), -1);
  EXPECT_EQ(lines.IndexOfName(""), 4);
  EXPECT_EQ(lines.IndexOfName("caf\xe9"), 5);
  EXPECT_EQ(lines.ValueFromIndex(lines.IndexOfName("z")), "");
  EXPECT_EQ(lines.ValueFromIndex(3), "");
}

class LinesFiles : public ::testing::Test {
 protected:
  // The folder is named after the run's random seed and the test's name so that tests do not share
  // one; removing it first clears what a crashed earlier run left.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("velmora-text-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  // Binary mode keeps CR LF as written; a file that cannot be opened reads as "".
  std::string Bytes(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path folder_;
};

// Saving an empty list must truncate the file to zero bytes and still leave it in place.
TEST_F(LinesFiles, SavesExactBytes) {
  Lines lines;
  lines.Add("a");
  lines.Add("b");
  lines.SaveToFile(PathOf("ab.txt"));
  EXPECT_EQ(Bytes("ab.txt"), "a\r\nb\r\n");
  Lines empty;
  empty.SaveToFile(PathOf("ab.txt"));
  EXPECT_EQ(Bytes("ab.txt"), "");
  EXPECT_TRUE(FileExists(PathOf("ab.txt")));
}

// A last line with no line end is still loaded, and saving adds CR LF to it; loading an empty file
// replaces the previous three lines with none.
TEST_F(LinesFiles, LoadsAndRewritesWithCrLf) {
  {
    std::ofstream out(PathOf("in.txt"), std::ios::binary);
    out << "one\ntwo\r\nthree";
  }
  Lines lines;
  lines.LoadFromFile(PathOf("in.txt"));
  EXPECT_EQ(All(lines), (std::vector<std::string>{"one", "two", "three"}));
  lines.SaveToFile(PathOf("out.txt"));
  EXPECT_EQ(Bytes("out.txt"), "one\r\ntwo\r\nthree\r\n");
  { std::ofstream out(PathOf("empty.txt"), std::ios::binary); }
  lines.LoadFromFile(PathOf("empty.txt"));
  EXPECT_EQ(lines.Count(), 0);
}

// 200000 records of CR LF lines must load to 200000 lines and save back byte for byte.
TEST_F(LinesFiles, LargeFileRoundTrip) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "record " + std::to_string(i) + "\r\n";
  {
    std::ofstream out(PathOf("big.txt"), std::ios::binary);
    out << text;
  }
  Lines lines;
  lines.LoadFromFile(PathOf("big.txt"));
  ASSERT_EQ(lines.Count(), 200000);
  EXPECT_EQ(lines.Get(199999), "record 199999");
  lines.SaveToFile(PathOf("copy.txt"));
  EXPECT_EQ(Bytes("copy.txt"), text);
}

// The system's words, as SystemErrorText gives them: Windows has its own for a
// missing file and for a missing folder on the way to it.
#ifdef _WIN32
const std::string kNoSuchFile = SystemErrorText(ERROR_FILE_NOT_FOUND);
const std::string kNoSuchFolder = SystemErrorText(ERROR_PATH_NOT_FOUND);
#else
// On POSIX both a missing file and a missing folder on its path give ENOENT, hence the same words.
const std::string kNoSuchFile = "No such file or directory";
const std::string kNoSuchFolder = "No such file or directory";
#endif

// A failed load must leave the lines already held (Count stays 1); the message is "Cannot open
// file" or "Cannot create file", the quoted path, a period and the system's words.
TEST_F(LinesFiles, ReportsMissingAndUncreatableFiles) {
  Lines lines;
  lines.Add("kept");
  std::string missing = PathOf("missing.txt");
  try {
    lines.LoadFromFile(missing);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + missing + "\". " + kNoSuchFile);
  }
  EXPECT_EQ(lines.Count(), 1);
  std::string nowhere = PathOf("no/such/folder.txt");
  try {
    lines.SaveToFile(nowhere);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + nowhere + "\". " + kNoSuchFolder);
  }
}

#ifndef _WIN32

// A device would be read for as long as it gives bytes (/dev/zero: until
// memory runs out) and a FIFO would block; neither is read. /dev/null gives
// no bytes at once, so a missing check shows as a load that succeeds.
TEST_F(LinesFiles, OnlyRegularFilesAreLoaded) {
  // Links named like sources point at devices, so the loader has to check the target after
  // following the link; both must fail with "Not a regular file." and keep the lines already held.
  std::filesystem::create_symlink("/dev/null", folder_ / "null.RPGLE");
  std::filesystem::create_symlink("/dev/zero", folder_ / "zero.RPGLE");
  for (const char* name : {"null.RPGLE", "zero.RPGLE"}) {
    SCOPED_TRACE(name);
    Lines lines;
    lines.Add("kept");
    try {
      lines.LoadFromFile(PathOf(name));
      FAIL() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot open file \"" + PathOf(name) + "\". Not a regular file.");
    }
    EXPECT_EQ(lines.Count(), 1);
  }
  // A link to a regular file is read as the file.
  { std::ofstream(PathOf("real.RPGLE"), std::ios::binary) << "A\r\n"; }
  std::filesystem::create_symlink(folder_ / "real.RPGLE", folder_ / "link.RPGLE");
  Lines lines;
  lines.LoadFromFile(PathOf("link.RPGLE"));
  EXPECT_EQ(All(lines), std::vector<std::string>{"A"});
  // A folder keeps the system's own words.
  std::filesystem::create_directory(folder_ / "dir.RPGLE");
  // Only the error type is checked for a folder, since its message comes from the system.
  EXPECT_THROW(lines.LoadFromFile(PathOf("dir.RPGLE")), FileError);
}

#endif

// Regular files only, in byte order; links to regular files count, links to
// devices do not (they would block a reader); a missing folder has none.
TEST_F(LinesFiles, RegularFileNamesOfAFolder) {
  // Byte order puts '.' before 'A' before 'b' before 'z'; the folder "sub" and the link to
  // /dev/null are left out.
  for (const char* name : {"b.RPGLE", "A.CLLE", ".hidden", "z"}) {
    std::ofstream(PathOf(name), std::ios::binary) << "x";
  }
  std::filesystem::create_directory(folder_ / "sub");
#ifndef _WIN32
  std::filesystem::create_symlink(folder_ / "b.RPGLE", folder_ / "link.RPGLE");
  std::filesystem::create_symlink("/dev/null", folder_ / "null.RPGLE");
#endif
  std::vector<std::string> expected = {".hidden", "A.CLLE", "b.RPGLE", "z"};
#ifndef _WIN32
  // The link to b.RPGLE is a regular file by its target and sorts between "b.RPGLE" and "z".
  expected.insert(expected.begin() + 3, "link.RPGLE");
#endif
  EXPECT_EQ(RegularFileNames(folder_.string()), expected);
  // A missing folder gives an empty list rather than an error.
  EXPECT_EQ(RegularFileNames(PathOf("missing")), std::vector<std::string>{});
}

TEST_F(LinesFiles, FolderCreationIsOneLevelAndSilent) {
  // A second call on an existing folder raises nothing; "A/B" whose parent is missing creates
  // nothing and raises nothing either.
  CreateFolder(PathOf("LIB"));
  CreateFolder(PathOf("LIB"));
  CreateFolder(PathOf("A/B"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "LIB"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "A"));
}

TEST(TextRules, Trim) {
  // Every byte up to 0x20 is trimmed from both ends, control bytes included, while inner spaces
  // stay; 0xA0 is not trimmed.
  EXPECT_EQ(Trim(" \t\r\n ab c\x01\x1f "), "ab c");
  EXPECT_EQ(Trim("\xa0x\xa0"), "\xa0x\xa0");
  EXPECT_EQ(Trim("   "), "");
}

TEST(TextRules, MarkerPos) {
  // The position is 1-based and 0 means not found: ": MBR" starts at index 9 of "  Membro : MBR",
  // so 10; the match is case-sensitive, and an empty marker or text gives 0.
  EXPECT_EQ(MarkerPos("  Membro : MBR  X", ": MBR"), 10u);
  EXPECT_EQ(MarkerPos("  Membro : mbr  X", ": MBR"), 0u);
  EXPECT_EQ(MarkerPos("", ": MBR"), 0u);
  EXPECT_EQ(MarkerPos("abc", ""), 0u);
  EXPECT_EQ(MarkerPos("abc", "a"), 1u);
}

TEST(TextRules, FixedField) {
  // The column is 1-based: column 3 width 2 of "abcdef" is "cd"; a width past the end is clipped
  // ("ef"), and a column past the end gives "".
  EXPECT_EQ(FixedField("abcdef", 3, 2), "cd");
  EXPECT_EQ(FixedField("abcdef", 5, 10), "ef");
  EXPECT_EQ(FixedField("abcdef", 6, 1), "f");
  EXPECT_EQ(FixedField("abcdef", 7, 1), "");
}

struct PathCase {
  std::string path, folder, name, extension;
};

class PathPartsTest : public ::testing::TestWithParam<PathCase> {};

// FolderPart keeps the trailing separator, and ExtensionOf takes the last dot of the file name
// only, so "dir.x" in a folder gives no extension.
TEST_P(PathPartsTest, SplitsAtThePlatformSeparators) {
  const PathCase& c = GetParam();
  EXPECT_EQ(FolderPart(c.path), c.folder);
  EXPECT_EQ(FileNameOf(c.path), c.name);
  EXPECT_EQ(ExtensionOf(c.path), c.extension);
}

#ifdef _WIN32
// On Windows '\\' and a drive's ':' separate, while '/' stays in the file name ("a/b.CLP").
INSTANTIATE_TEST_SUITE_P(Paths, PathPartsTest,
                         ::testing::Values(PathCase{"CUST.V2.CLLE", "", "CUST.V2.CLLE", ".CLLE"},
                                           PathCase{"dir.x\\NAME", "dir.x\\", "NAME", ""},
                                           PathCase{"C:ORD.RPGLE", "C:", "ORD.RPGLE", ".RPGLE"},
                                           PathCase{"C:\\src\\a/b.CLP", "C:\\src\\", "a/b.CLP",
                                                    ".CLP"},
                                           PathCase{"README", "", "README", ""}));
#else
// On POSIX only '/' separates, so a backslash is part of the name, and a path ending in '/' has an
// empty name and extension.
INSTANTIATE_TEST_SUITE_P(Paths, PathPartsTest,
                         ::testing::Values(PathCase{"CUST.V2.CLLE", "", "CUST.V2.CLLE", ".CLLE"},
                                           PathCase{"dir.x/NAME", "dir.x/", "NAME", ""},
                                           PathCase{"/home/u/src/ORD001.RPGLE", "/home/u/src/",
                                                    "ORD001.RPGLE", ".RPGLE"},
                                           PathCase{"a\\b.CLP", "", "a\\b.CLP", ".CLP"},
                                           PathCase{"/src/", "/src/", "", ""},
                                           PathCase{"README", "", "README", ""}));
#endif

TEST(TextRules, QuoteParameter) {
  // The text is wrapped in single quotes with each inner quote doubled, so two quotes become six
  // characters in all.
  EXPECT_EQ(QuoteParameter("it's"), "'it''s'");
  EXPECT_EQ(QuoteParameter(" "), "' '");
  EXPECT_EQ(QuoteParameter(""), "''");
  EXPECT_EQ(QuoteParameter("''"), "''''''");
}

TEST(TextRules, SameTextIgnoringCaseFoldsTheAnsiLetters) {
  EXPECT_TRUE(SameTextIgnoringCase("Orders", "ORDERS"));
  // Letters above 0x7F fold like ASCII ones, but not every pair that differs by 0x20: the two high
  // bytes on the next line and "[" with "{" are no letter pairs; texts of different length never
  // match.
  EXPECT_TRUE(SameTextIgnoringCase("\xe0\xe8\xff", "\xc0\xc8\x9f"));
  EXPECT_FALSE(SameTextIgnoringCase("\xd7", "\xf7"));
  EXPECT_FALSE(SameTextIgnoringCase("a", "ab"));
  EXPECT_FALSE(SameTextIgnoringCase("[", "{"));
}

TEST(TextRules, FileNameKeysTellFilesApartAsTheFileSystemDoes) {
  struct Case {
    std::string a, b;
    bool one_file_on_windows;
  };
  // Under kWindows trailing dots and spaces and letter case do not tell names apart, while a
  // leading dot or space or an extra inner dot does; under kExact only equal strings give equal
  // keys.
  const std::vector<Case> cases = {
      {"TRAIL", "TRAIL.", true},
      {"TRAIL", "TRAIL. . ", true},
      {"M1.RPGLE", "m1.rpgle", true},
      {"\xe0.TEXT", "\xc0.text", true},
      {"A.B", "A.B", true},
      {"A.B", "A..B", false},
      {"A.B", "AB", false},
      {".A", "A", false},
      {"X", " X", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + "|" + c.b);
    EXPECT_EQ(FileNameKey(c.a, FileNameRule::kWindows) == FileNameKey(c.b, FileNameRule::kWindows),
              c.one_file_on_windows);
    EXPECT_EQ(FileNameKey(c.a, FileNameRule::kExact) == FileNameKey(c.b, FileNameRule::kExact),
              c.a == c.b);
  }
}

TEST(TextRules, WindowsDeviceNames) {
  // Reserved names match in any case, with any extension, after a trailing dot or a space before
  // the dot, and with several extensions; COM and LPT take the digits 1 to 9 and the two high
  // bytes listed.
  const std::vector<std::string> devices = {
      "CON",  "con",     "Prn",  "AUX",       "NUL",      "COM1",    "com9",    "LPT1",
      "LPT9", "NUL.TXT", "CON.", "AUX.RPGLE", "CON .TXT", "NUL.A.B", "COM\xB9", "LPT\xB3"};
  // Not devices: names that only contain or extend a reserved name, COM0, LPT0, COM10, a leading
  // dot, a reserved name as the extension, and the empty name.
  const std::vector<std::string> files = {"CONS", "CO",   "XCON", "COM",   "COM0",  "COM10", "LPT0",
                                          "LPTA", "NULL", ".CON", "A.CON", "CON_1", "COM1A", ""};
  for (const std::string& name : devices) EXPECT_TRUE(IsWindowsDeviceName(name)) << name;
  for (const std::string& name : files) EXPECT_FALSE(IsWindowsDeviceName(name)) << name;
}

TEST(LocalFiles, VelmoraWorkFilesAreToldFromTheUsersFiles) {
  // Work files end in ".~" digits "-" digits ".tmp", or are the ".velmora" folder or anything
  // under it; a plain ".tmp", a missing or non-digit number, ".velmora.old", "x.velmora" and a
  // pattern not at the end are the user's.
  for (const char* path :
       {"/w/LIB/FILE/ORD001.RPGLE.~30243-2.tmp", "ORD001.~1-1.tmp", "/w/LIB/FILE/.velmora/record",
        "/w/LIB/FILE/.velmora", "C:\\w\\LIB\\FILE\\.velmora\\dates\\A.RPGLE"}) {
    EXPECT_TRUE(IsVelmoraWorkFile(path)) << path;
  }
  for (const char* path :
       {"/w/LIB/FILE/ORD001.RPGLE", "/w/LIB/FILE/NOTE.tmp", "A.~x-1.tmp", "A.~1-.tmp", "A.~12.tmp",
        "/w/.velmora.old/A.RPGLE", "/w/x.velmora", "A.~1-1.tmp.RPGLE"}) {
    EXPECT_FALSE(IsVelmoraWorkFile(path)) << path;
  }
}

TEST(TextRules, FixedFieldOfCharactersCountsUtf8Characters) {
  struct Case {
    std::string line;
    std::size_t column, width;
    std::string field;
  };
  for (const Case& c : {
           // The column is 1-based in characters: the three-byte character is column 1 and the
           // four-byte one column 2, which is returned whole; column 0 gives "".
           Case{"ABCDEF", 2, 3, "BCD"},
           Case{"citt\xC3\xA0 di qualit\xC3\xA0", 4, 4, "t\xC3\xA0 d"},
           Case{"\xE2\x82\xAC\xF0\x9F\x98\x80x", 2, 1, "\xF0\x9F\x98\x80"},
           // A byte outside UTF-8 is one character of its own.
           Case{"a\xE8"
                "b\xC3",
                2, 3,
                "\xE8"
                "b\xC3"},
           // The line ends inside the field, or before it.
           Case{"ab\xC3\xA8", 2, 10, "b\xC3\xA8"},
           Case{"ab", 3, 2, ""},
           Case{"ab", 0, 2, ""},
       }) {
    EXPECT_EQ(FixedFieldOfCharacters(c.line, c.column, c.width), c.field) << c.line;
  }
}

// One input with its expected WithVisibleControls and AsTabSeparatedField results.
struct VisibleCase {
  std::string text;
  std::string shown;  // WithVisibleControls
  std::string field;  // AsTabSeparatedField
};

class VisibleControlsTest : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleControlsTest, ShowEveryControlAndKeepTheText) {
  // Controls become "\x" with two lowercase hex digits, tab included; LF and a CR LF pair stay, a
  // lone CR does not; C1 bytes are escaped alone or as both bytes of their UTF-8 form, while other
  // UTF-8 stays as it is.
  EXPECT_EQ(WithVisibleControls(GetParam().text), GetParam().shown);
  EXPECT_EQ(AsTabSeparatedField(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    TextRules, VisibleControlsTest,
    ::testing::Values(VisibleCase{"550 \x1b]0;owned\x07 file\r\n",
                                  "550 \\x1b]0;owned\\x07 file\r\n",
                                  "550 \\x1b]0;owned\\x07 file\r\n"},
                      VisibleCase{std::string("A\0B\x7f\tC\xe8", 7), "A\\x00B\\x7f\\x09C\xe8",
                                  "A\\x00B\\x7f\\x09C\xe8"},
                      VisibleCase{"", "", ""},
                      // A lone CR would move the terminal's cursor back over the line.
                      VisibleCase{"550 Member not found.\rGetData done",
                                  "550 Member not found.\\x0dGetData done",
                                  "550 Member not found.\\x0dGetData done"},
                      VisibleCase{"a\nb", "a\nb", "a\nb"},
                      // C1 controls: as bytes of an 8-bit set, and as UTF-8 characters.
                      VisibleCase{"x\x85y\x9b[2J", "x\\x85y\\x9b[2J", "x\\x85y\\x9b[2J"},
                      VisibleCase{"x\xc2\x9b[2J", "x\\xc2\\x9b[2J", "x\\xc2\\x9b[2J"},
                      // UTF-8 text, whose bytes 0x80 to 0xBF follow a lead byte, stays.
                      VisibleCase{"Qualit\xc3\xa0 \xc3\x96l \xe2\x82\xac \xf0\x9f\x98\x80",
                                  "Qualit\xc3\xa0 \xc3\x96l \xe2\x82\xac \xf0\x9f\x98\x80",
                                  "Qualit\xc3\xa0 \xc3\x96l \xe2\x82\xac \xf0\x9f\x98\x80"},
                      // Backslashes are escaped in a field only: a literal \x09 cannot pass
                      // for an escaped tab.
                      VisibleCase{"C:\\work \\x09", "C:\\work \\x09", "C:\\\\work \\\\x09"}));

// what() is a C string: a NUL in a message from a host reply would end it.
TEST(ErrorMessages, ANulDoesNotCutTheMessageShort) {
  // The length 28 is passed so that the embedded NUL and what follows reach Error; what() shows
  // the NUL as "\x00" but leaves the other controls as they are.
  const Error error(std::string("550 Member\0 not found.\x1b[2J\r\n", 28));
  EXPECT_EQ(std::string(error.what()), "550 Member\\x00 not found.\x1b[2J\r\n");
  // Shown, the escape reads as the other control characters do.
  EXPECT_EQ(WithVisibleControls(error.what()), "550 Member\\x00 not found.\\x1b[2J\r\n");
}

}  // namespace
}  // namespace velmora

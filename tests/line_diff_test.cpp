// The line diff on a table of texts, checked against the longest common
// subsequence that plain dynamic programming finds.
#include "text/line_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

// The length of a longest common subsequence, by the textbook table.
std::size_t LongestCommon(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1
                                         : std::max(table[i - 1][j], table[i][j - 1]);
    }
  }
  return table[a.size()][b.size()];
}

// Every kept line is the same text, the kept lines keep their order, and the
// count of kept lines is returned.
std::size_t CheckKept(const std::vector<std::string>& before, const std::vector<std::string>& after,
                      const std::vector<std::size_t>& kept) {
  EXPECT_EQ(kept.size(), after.size());
  std::size_t count = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == kAddedLine) continue;
    EXPECT_LT(kept[i], before.size());
    if (kept[i] >= before.size()) return count;
    EXPECT_GE(kept[i], next) << "line " << i << " keeps an earlier line";
    EXPECT_EQ(before[kept[i]], after[i]) << "line " << i;
    next = kept[i] + 1;
    ++count;
  }
  return count;
}

struct DiffCase {
  std::string name;
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::vector<std::size_t> kept;  // what the diff must give, where only one answer is right
};

class LineDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(LineDiffTest, KeepsALongestCommonSubsequence) {
  const DiffCase& test = GetParam();
  const std::vector<std::string_view> before = Views(test.before);
  const std::vector<std::string_view> after = Views(test.after);
  const std::vector<std::size_t> kept = KeptLines(before, after);
  EXPECT_EQ(CheckKept(test.before, test.after, kept), LongestCommon(test.before, test.after));
  if (!test.kept.empty()) {
    EXPECT_EQ(kept, test.kept);
  }
}

constexpr std::size_t N = kAddedLine;

INSTANTIATE_TEST_SUITE_P(
    Texts, LineDiffTest,
    ::testing::Values(
        DiffCase{"BothEmpty", {}, {}, {}}, DiffCase{"BeforeEmpty", {}, {"a", "b"}, {N, N}},
        DiffCase{"AfterEmpty", {"a", "b"}, {}, {}},
        DiffCase{"Same", {"a", "b", "c"}, {"a", "b", "c"}, {0, 1, 2}},
        DiffCase{"AllChanged", {"a", "b", "c"}, {"x", "y"}, {N, N}},
        DiffCase{"OneLineEdited", {"a", "b", "c"}, {"a", "B", "c"}, {0, N, 2}},
        DiffCase{"EditAddDelete",
                 {"a", "b", "c", "d", "e"},
                 {"a", "B", "c", "new", "e"},
                 {0, N, 2, N, 4}},
        DiffCase{"AddedAtBothEnds", {"m"}, {"first", "m", "last"}, {N, 0, N}},
        DiffCase{"DeletedAtBothEnds", {"x", "m", "y"}, {"m"}, {1}},
        DiffCase{
            "MovedBlock", {"a", "b", "c", "d", "e"}, {"d", "e", "a", "b", "c"}, {N, N, 0, 1, 2}},
        DiffCase{"SwappedBlocks",
                 {"a1", "a2", "b1", "b2", "b3"},
                 {"b1", "b2", "b3", "a1", "a2"},
                 {2, 3, 4, N, N}},
        DiffCase{
            "RepeatedBlankLines", {"", "x", "", "", "y", ""}, {"", "", "x", "", "y", "", ""}, {}},
        DiffCase{"RepeatedLineLonger", {"x", "x"}, {"x", "x", "x"}, {}},
        DiffCase{"RepeatedLineShorter", {"x", "x", "x"}, {"x"}, {}},
        DiffCase{"Alternating", {"a", "b", "a", "b", "a"}, {"b", "a", "b", "a", "b"}, {}},
        DiffCase{"TrailingBlanksDiffer", {"a ", "b"}, {"a", "b"}, {N, 1}},
        DiffCase{"ByteForByte", {"\x00z", "\xe8"}, {std::string("\x00z", 2), "\xe8"}, {N, 1}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return info.param.name; });

// Random texts of few distinct lines repeated often, the case that stresses
// the search most, against the table's answer.
TEST(LineDiff, RandomTextsOfRepeatedLines) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<int> size(0, 40), line(0, 3);
    std::vector<std::string> before(static_cast<std::size_t>(size(random)));
    std::vector<std::string> after(static_cast<std::size_t>(size(random)));
    for (std::string& text : before) text = std::string(1, static_cast<char>('a' + line(random)));
    for (std::string& text : after) text = std::string(1, static_cast<char>('a' + line(random)));
    const std::vector<std::size_t> kept = KeptLines(Views(before), Views(after));
    EXPECT_EQ(CheckKept(before, after, kept), LongestCommon(before, after)) << "round " << round;
  }
}

// A long member with a few changes keeps everything else.
TEST(LineDiff, FewChangesInALongText) {
  std::vector<std::string> before;
  for (int i = 0; i < 50000; ++i) before.push_back("line " + std::to_string(i % 700));
  std::vector<std::string> after = before;
  after[100] = "changed";
  after.insert(after.begin() + 30000, "added");
  after.erase(after.begin() + 40000);
  const std::vector<std::size_t> kept = KeptLines(Views(before), Views(after));
  EXPECT_EQ(CheckKept(before, after, kept), before.size() - 2);
  EXPECT_EQ(kept[100], kAddedLine);
  EXPECT_EQ(kept[30000], kAddedLine);
}

// Past kMaxDiffSearch edits in one stretch the answer may be longer than the
// shortest, but every line it keeps is still the same line, in order.
TEST(LineDiff, MoreEditsThanTheSearchTakesStillGiveACorrectDiff) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> line(0, 1);
  std::vector<std::string> before(20000), after(20000);
  for (std::string& text : before) text = line(random) ? "x" : "y";
  for (std::string& text : after) text = line(random) ? "x" : "y";
  const std::vector<std::size_t> kept = KeptLines(Views(before), Views(after));
  EXPECT_GT(CheckKept(before, after, kept), before.size() / 2);
}

}  // namespace
}  // namespace velmora

// The character checks on byte strings: lines holding the substitution
// character, and the first line that is not UTF-8, each fed whole and cut at
// every byte boundary, as a download or a file read may cut the text.
#include "text/character_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// Feeds text in two pieces cut at cut, for every cut.
template <typename Check>
std::vector<std::uint64_t> AtEveryCut(const std::string& text, Check check) {
  std::vector<std::uint64_t> results;
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    results.push_back(
        check(std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)));
  }
  return results;
}

struct CountCase {
  std::string text;
  std::uint64_t lines;
};

class SubstitutedLines : public ::testing::TestWithParam<CountCase> {};

TEST_P(SubstitutedLines, CountsEachLineOnce) {
  const CountCase& c = GetParam();
  const auto counts = AtEveryCut(c.text, [](std::string_view a, std::string_view b) {
    SubstitutedLineCount count;
    count.Feed(a);
    count.Feed(b);
    return count.Count();
  });
  EXPECT_EQ(counts, std::vector<std::uint64_t>(c.text.size() + 1, c.lines)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SubstitutedLines,
    ::testing::Values(CountCase{"", 0}, CountCase{"prezzo \xE0 5\r\n", 0},
                      CountCase{"prezzo \x1A 5\r\n", 1}, CountCase{"\x1A\x1A \x1A\r\n", 1},
                      CountCase{"\x1A\r\n\x1A\r\n", 2}, CountCase{"\x1A\n\x1A\r\x1A", 3},
                      CountCase{"a\r\nb \x1A\r\nc\r\n\r\nd\x1A", 2},
                      CountCase{"\x1A\r\n\r\n\r\n", 1}, CountCase{"\0\x1A\0\r\n"s, 1}));

struct Utf8Case {
  std::string text;
  std::uint64_t first_bad_line;
};

class Utf8Lines : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Lines, NamesTheFirstLineThatIsNot) {
  const Utf8Case& c = GetParam();
  const auto lines = AtEveryCut(c.text, [](std::string_view a, std::string_view b) {
    FirstLineNotUtf8 check;
    check.Feed(a);
    check.Feed(b);
    return check.Finish();
  });
  EXPECT_EQ(lines, std::vector<std::uint64_t>(c.text.size() + 1, c.first_bad_line)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Lines,
    ::testing::Values(
        Utf8Case{"", 0}, Utf8Case{"plain ASCII\r\n\0\x7F\r\n"s, 0},
        Utf8Case{"citt\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\x9F\xBF \xF4\x8F\xBF\xBF\r\n", 0},
        // Latin-1, as TYPE A brings it down: the second line.
        Utf8Case{"ok\r\ncitt\xE0\r\n\xE0\r\n", 2},
        // A line end cuts a sequence short; lone CR, lone LF and CR LF each end one line.
        Utf8Case{"a\rb\nc\r\n\xE2\x82\r\n", 4}, Utf8Case{"\xC3", 1},
        Utf8Case{"a\n\n\xC3\xA0\xC3", 3},
        // A stray continuation byte, overlong forms, a surrogate, above U+10FFFF, lead bytes
        // that never start a character.
        Utf8Case{"\x80", 1}, Utf8Case{"\xC0\xAF", 1}, Utf8Case{"\xE0\x80\xAF", 1},
        Utf8Case{"\xF0\x80\x80\xAF", 1}, Utf8Case{"\xED\xA0\x80", 1},
        Utf8Case{"\xF4\x90\x80\x80", 1}, Utf8Case{"\xF5\x80\x80\x80", 1}, Utf8Case{"\xFF", 1},
        // A sequence broken by a lead byte: that byte starts a character of its own.
        Utf8Case{"\xE2\xC3\xA0\r\nok", 1}, Utf8Case{"ok\n\xC3\xA0 \xE2\x82\xAC", 0}));

TEST(Latin1FromUtf8, TakesOnlyUtf8AndSubstitutesWhatLatin1Lacks) {
  struct Case {
    std::string text;
    std::string latin1;
  };
  for (const Case& c : {Case{"", ""}, Case{"Order entry", "Order entry"},
                        Case{"Citt\xC3\xA0 \xC2\xA4 \xC3\xBF", "Citt\xE0 \xA4 \xFF"},
                        Case{"5 \xE2\x82\xAC \xC4\x89 \xF0\x9F\x98\x80.", "5 \x1A \x1A \x1A."},
                        // Not UTF-8: Latin-1 already, as an older .TEXT file may be.
                        Case{"Citt\xE0 \xC3", "Citt\xE0 \xC3"}}) {
    EXPECT_EQ(Latin1FromUtf8(c.text), c.latin1) << c.text;
  }
}

TEST(CharactersBeyondLatin1, CountsWhatLatin1FromUtf8Substitutes) {
  EXPECT_EQ(CharactersBeyondLatin1(""), std::size_t{0});
  EXPECT_EQ(CharactersBeyondLatin1("Citt\xC3\xA0 \xC3\xBF"), std::size_t{0});
  EXPECT_EQ(CharactersBeyondLatin1("5 \xE2\x82\xAC \xC4\x89 \xF0\x9F\x98\x80."), std::size_t{3});
  EXPECT_EQ(CharactersBeyondLatin1("Citt\xE0"), std::nullopt);
}

TEST(Utf8Lines, OfAFile) {
  testing::TempDir dir;
  dir.Write("short", "uno\r\ndue \xE2\x82\xAC\r\ntre \xE0\r\nquattro \xFF\r\n");
  EXPECT_EQ(FirstLineNotUtf8InFile(dir.Path() + "short"), 3u);
  // Beyond the first piece the file is read in.
  std::string text(600 * 1024, 'x');
  for (std::size_t at = 99; at < text.size(); at += 100) text[at] = '\n';
  dir.Write("good", text + "\xC3\xA0\r\n");
  EXPECT_EQ(FirstLineNotUtf8InFile(dir.Path() + "good"), 0u);
  dir.Write("bad", text + "\xE0\r\n");
  EXPECT_EQ(FirstLineNotUtf8InFile(dir.Path() + "bad"), text.size() / 100 + 1);
}

}  // namespace
}  // namespace velmora

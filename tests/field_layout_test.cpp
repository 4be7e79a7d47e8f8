// The layout read from DSPFFD's outfile as a text transfer brings it: the
// fields of well-formed records, under UTF-8 too, and the records that a
// packed byte turned into a line end, or that are missing, refused with the
// record named. Then which types a text transfer moves and the message
// that stops one that it cannot.
#include "operations/field_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expect_throw_msg.h"
#include "tests/support/layout_peer.h"

namespace velmora {
namespace {

const std::vector<Field> kOrders = {
    {"ORDNO", 'P', 4, 7, 0, "Order number"},
    {"CUSTOMER", 'A', 20, 0, 0, "Customer name"},
    {"AMOUNT", 'P', 6, 11, 2, "Amount"},
    {"ORDDATE", 'L', 10, 0, 0, "Order date"},
};

std::string Outfile(const std::vector<Field>& fields) {
  return testing::OutfileText(fields);
}

void ExpectFields(const FieldLayout& layout, const std::vector<Field>& expected) {
  ASSERT_EQ(layout.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(layout[i].name, expected[i].name);
    EXPECT_EQ(layout[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(layout[i].bytes, expected[i].bytes) << expected[i].name;
    EXPECT_EQ(layout[i].digits, expected[i].digits) << expected[i].name;
    EXPECT_EQ(layout[i].decimals, expected[i].decimals) << expected[i].name;
    EXPECT_EQ(layout[i].text, expected[i].text) << expected[i].name;
  }
}

TEST(ParseFieldLayout, ReadsTheFieldsOfEveryRecord) {
  ExpectFields(ParseFieldLayout(Outfile(kOrders), false), kOrders);
}

TEST(ParseFieldLayout, CountsCharactersUnderUtf8) {
  std::vector<Field> fields = kOrders;
  fields[1].text = "Ragione sociale: città";
  const std::string text = Outfile(fields);
  ASSERT_NE(text.find("città"), std::string::npos);
  ExpectFields(ParseFieldLayout(text, true), fields);
  // Counted in bytes, the type column falls one place off.
  EXPECT_THROW(ParseFieldLayout(text, false), FieldLayoutError);
}

TEST(ParseFieldLayout, RefusesWhatCameThroughDamaged) {
  struct Damaged {
    std::string name;
    std::string text;
    std::string message;
  };
  const std::string whole = Outfile(kOrders);
  const std::size_t second = whole.find("\r\n") + 2;
  std::string split = whole;
  split.insert(second + 200, "\n");  // a packed byte that the transfer made a line end
  std::string letters = whole;
  letters.replace(second + 159, 5, "00A20");
  std::string overlapping = whole;
  overlapping.replace(second + 149, 5, "00003");
  const std::vector<Damaged> cases = {
      {"split", split, "record 2: WHFLDT holds no field type"},
      {"missing", whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2),
       "3 records for the 4 fields that WHFLDN gives"},
      {"letters", letters, "record 2: WHFLDB holds \"00A20\", not the digits of a number"},
      {"overlapping", overlapping,
       "record 2: field CUSTOMER begins at 3, inside the field before it"},
      {"empty", "", "no record: the file has no fields"},
      {"no_type", testing::OutfileRecord({"X", ' ', 1, 0, 0, ""}, 1, 1) + "\r\n",
       "record 1: WHFLDT holds no field type"},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW_MSG(ParseFieldLayout(c.text, false), FieldLayoutError, c.message);
  }
}

TEST(FieldTypes, TextMovesCharactersZonedAndDatesOnly) {
  const std::string moved = "AJEOSLTZ";
  for (char type : std::string("APSBFHLTZGJEO5")) {
    EXPECT_EQ(MovesAsText(type), moved.find(type) != std::string::npos) << type;
  }
  EXPECT_FALSE(MovesAsText('X'));
}

TEST(FieldTypes, TheFirstFieldThatTextCannotMoveIsNamedWithItsType) {
  EXPECT_EQ(FirstFieldNotMovedAsText({kOrders[1], kOrders[3]}), nullptr);
  const FieldLayout layout = {
      kOrders[1], {"QTY", 'S', 5, 5, 0, ""}, {"PIECES", 'B', 4, 9, 0, ""}, kOrders[2]};
  const Field* first = FirstFieldNotMovedAsText(layout);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TextTransferRefusal("DEMOLIB/ORDERS", *first),
            "DEMOLIB/ORDERS cannot be moved as text: its field PIECES is binary, whose bytes a "
            "text transfer corrupts. The CSV format moves it safely.");
  EXPECT_EQ(TypeName('P'), "packed decimal");
  EXPECT_EQ(TypeName('F'), "floating point");
}

TEST(FieldTypes, DisplayLengthIsDigitsForNumbersAndTheLongestLineHoldsEveryValue) {
  EXPECT_EQ(DisplayLength(kOrders[0]), 7);
  EXPECT_EQ(DisplayLength(kOrders[1]), 20);
  EXPECT_EQ(DisplayLength({"G", 'G', 20, 0, 0, ""}), 10);
  // 7+3, 20*2+2, 11+3, 10, and three separators.
  EXPECT_EQ(LongestCsvLine(kOrders), 10 + 42 + 14 + 10 + 3);
}

}  // namespace
}  // namespace velmora

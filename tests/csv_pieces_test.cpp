// The checks of a CSV file in pieces on several threads against the check
// of the whole file in order: the same count of records for every file the
// whole check passes, and never a count for one it refuses, wherever the
// pieces are cut; and the full check naming the same line for a fault in
// the first, a middle and the last piece.
#include "operations/csv_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/csv_data.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/orders_layout.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::TempDir;

const FieldLayout& kOrders = testing::kOrdersLayout;

constexpr std::string_view kHeader = "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n";

// count records, each with quotes doubled in its name, CR LF after each.
std::string Records(int count, std::string_view end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i) + ";\"A\"\"" + std::to_string(i % 7) + "\";" +
            std::to_string(i % 1000) + ".5;2024-01-0" + std::to_string(1 + i % 9);
    text += end;
  }
  return text;
}

// What the check of the whole file in order says: the count, or nothing.
std::optional<std::uint64_t> InOrder(const std::string& path) {
  try {
    return CheckCsvFile(path, kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", false);
  } catch (const CsvCheckError&) {
    return std::nullopt;
  }
}

TEST(CheckCsvFileInPieces, AgreesWithTheCheckInOrderWhereverThePiecesEnd) {
  const struct {
    std::string name;
    std::string text;
    bool cut = true;  // no line feed, no cut
  } cases[] = {
      {"records", std::string(kHeader) + Records(40)},
      {"empty lines and one without a line end", std::string(kHeader) + "\r\n" + Records(20) +
                                                     "\n\n" + Records(3, "\n") +
                                                     "7;\"Z\";1;2024-01-02"},
      {"lone LF", std::string(kHeader) + Records(30, "\n")},
      {"header only", std::string(kHeader)},
      {"empty", ""},
      {"lone CR", std::string(kHeader) + Records(30, "\r"), false},
      {"a quoted line end over the cuts",
       std::string(kHeader) + Records(10) + "11;\"A\r\n\r\n\n\nB\";1;2024-01-02\r\n" + Records(10)},
      {"a quote inside a value in the middle",
       std::string(kHeader) + Records(15) + "16;\"A\";1\"2;2024-01-02\r\n" + Records(15)},
      {"an odd quote that keeps the rest in quotes",
       std::string(kHeader) + Records(15) + "16;\"A;1;2024-01-02\r\n" + Records(15)},
      {"a bad value in the first record",
       std::string(kHeader) + "X;\"A\";1;2024-01-02\r\n" + Records(30)},
      {"a bad value in the last record",
       std::string(kHeader) + Records(30) + "31;\"A\";1;2024-02-30\r\n"},
      {"a bad header", "ORDNO;NAME;AMOUNT;ORDDATE\r\n" + Records(30)},
      {"too few values", std::string(kHeader) + Records(20) + "21;\"A\";1\r\n" + Records(5)},
  };
  TempDir folder;
  for (const auto& c : cases) {
    folder.Write("ORDERS.CSV", c.text);
    const std::string path = folder.Path() + "ORDERS.CSV";
    const std::optional<std::uint64_t> in_order = InOrder(path);
    for (const std::size_t size : {7u, 16u, 61u, 64u, 1000u}) {
      for (const unsigned threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(c.name + ", pieces of " + std::to_string(size) + " on " +
                     std::to_string(threads) + " threads");
        const std::optional<std::uint64_t> in_pieces = CheckCsvFileInPieces(
            path, kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", false, nullptr, {size, threads});
        // Never a count that the check in order does not give,
        if (in_pieces) {
          EXPECT_EQ(in_pieces, in_order);
        }
        // and the count wherever a piece holds a whole record and its line
        // feed.
        if (c.cut && size > 60) {
          EXPECT_EQ(in_pieces, in_order);
        }
      }
    }
  }
}

TEST(CheckCsvFileInPieces, FeedsTheUtf8CheckEveryByteInOrder) {
  TempDir folder;
  folder.Write("ORDERS.CSV",
               std::string(kHeader) + Records(50) + "51;\"\xC0\";1;2024-01-02\r\n" + Records(5));
  FirstLineNotUtf8 characters;
  EXPECT_EQ(CheckCsvFileInPieces(folder.Path() + "ORDERS.CSV", kOrders, "DEMOLIB/ORDERS",
                                 "ORDERS.CSV", false, &characters, {64, 2}),
            56u);
  EXPECT_EQ(characters.Finish(), 52u);
}

// Files of several pieces of the size CheckCsvFile cuts: a fault in the
// first, a middle or the last is named by its line, as the check in order
// names it.
TEST(CheckCsvFile, NamesTheLineOfAFaultInAnyPiece) {
  constexpr int kRecords = 60000;  // about 2.5 MiB
  const struct {
    int before;  // good records before the bad one
    std::string message;
  } cases[] = {
      {3, "Line 5 of ORDERS.CSV, field AMOUNT: \"1,5\" is not a number."},
      {kRecords / 2, "Line 30002 of ORDERS.CSV, field AMOUNT: \"1,5\" is not a number."},
      {kRecords, "Line 60002 of ORDERS.CSV, field AMOUNT: \"1,5\" is not a number."},
  };
  TempDir folder;
  const std::string path = folder.Path() + "ORDERS.CSV";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    folder.Write("ORDERS.CSV", std::string(kHeader) + Records(c.before) +
                                   "0;\"A\";1,5;2024-01-02\r\n" + Records(kRecords - c.before));
    EXPECT_THROW_MSG(CheckCsvFile(path, kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", false),
                     CsvCheckError, c.message);
  }
  folder.Write("ORDERS.CSV", std::string(kHeader) + Records(kRecords));
  EXPECT_EQ(CheckCsvFile(path, kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", false),
            static_cast<std::uint64_t>(kRecords));
}

}  // namespace
}  // namespace velmora

// The CSV form of a file's data: the exact host commands, LIB/FILE.CSV made
// from the host's delimited records however they fall into pieces, a file
// read through the checks, and the delimited records sent back made from it.
#include "operations/csv_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expect_throw_msg.h"
#include "tests/support/orders_layout.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::TempDir;

const FieldLayout& kOrders = testing::kOrdersLayout;

TEST(CsvCommands, AreTheHostCommandsOfEachStep) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {LayoutCommand("DEMOLIB", "ORDERS"),
       "DSPFFD FILE(DEMOLIB/ORDERS) OUTPUT(*OUTFILE) OUTFILE(QTEMP/VLMFFD) OUTMBR(*FIRST "
       "*REPLACE)"},
      {CreateWorkFileCommand(kDelimitedFile, 146), "CRTPF FILE(QTEMP/VLMCSV) RCDLEN(146)"},
      {DeleteWorkFileCommand(kErrorFile), "DLTF FILE(QTEMP/VLMERR)"},
      {ExportCommand("DEMOLIB", "ORDERS"),
       "CPYTOIMPF FROMFILE(DEMOLIB/ORDERS ORDERS) TOFILE(QTEMP/VLMCSV) MBROPT(*REPLACE) "
       "DTAFMT(*DLM) "
       "STRDLM(*DBLQUOTE) STRESCCHR(*STRDLM) RCDDLM(*EOR) FLDDLM(';') DECPNT(*PERIOD) "
       "RMVBLANK(*TRAILING) DATFMT(*ISO) TIMFMT(*ISO)"},
      {DuplicateCommand("DEMOLIB", "ORDERS"),
       "CRTDUPOBJ OBJ(ORDERS) FROMLIB(DEMOLIB) OBJTYPE(*FILE) TOLIB(QTEMP) NEWOBJ(VLMCPY) "
       "DATA(*NO) "
       "CST(*NO) TRG(*NO)"},
      {ImportCommand("ORDERS"),
       "CPYFRMIMPF FROMFILE(QTEMP/VLMCSV) TOFILE(QTEMP/VLMCPY ORDERS) MBROPT(*REPLACE) "
       "DTAFMT(*DLM) "
       "STRDLM(*DBLQUOTE) STRESCCHR(*STRDLM) RCDDLM(*EOR) FLDDLM(';') DECPNT(*PERIOD) "
       "RMVBLANK(*NONE) "
       "DATFMT(*ISO) TIMFMT(*ISO) ERRRCDFILE(QTEMP/VLMERR)"},
      {CopyBackCommand("DEMOLIB", "ORDERS"),
       "CPYF FROMFILE(QTEMP/VLMCPY) TOFILE(DEMOLIB/ORDERS) FROMMBR(ORDERS) TOMBR(ORDERS) "
       "MBROPT(*REPLACE)"},
      {ClearCommand("DEMOLIB", "ORDERS"), "CLRPFM FILE(DEMOLIB/ORDERS) MBR(ORDERS)"},
  };
  for (const auto& [command, expected] : cases) EXPECT_EQ(command, expected);
}

std::string Downloaded(const std::vector<std::string_view>& pieces) {
  CsvDownloadText text(kOrders, "DEMOLIB/ORDERS.ORDERS");
  std::string out = text.Header();
  const auto append = [&](std::string_view bytes) { out.append(bytes); };
  for (std::string_view piece : pieces) text.Feed(piece, append);
  text.Finish(append);
  return out;
}

TEST(CsvDownloadText, HeaderThenTheRecordsWithCharacterValuesQuotedAtEveryBoundary) {
  // As CPYTOIMPF writes them, a character value with a line end among them
  // and a last record without one.
  const std::string host =
      "2500001;\"ROSSI \"\"SRL\"\"\";1.25;2024-01-02\r\n"
      "2500002;\"A;B\r\nC\";-745.20;2024-01-03\r\n"
      "2500003;\"\";0.00;2024-01-04";
  const std::string expected =
      "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n"
      "2500001;\"ROSSI \"\"SRL\"\"\";1.25;2024-01-02\r\n"
      "2500002;\"A;B\r\nC\";-745.20;2024-01-03\r\n"
      "2500003;\"\";0.00;2024-01-04\r\n";
  EXPECT_EQ(Downloaded({host}), expected);
  for (std::size_t cut = 0; cut <= host.size(); ++cut) {
    EXPECT_EQ(
        Downloaded({std::string_view(host).substr(0, cut), std::string_view(host).substr(cut)}),
        expected)
        << "cut at " << cut;
  }
}

TEST(CsvDownloadText, RefusesARecordWithoutAValueForEachField) {
  EXPECT_THROW_MSG(Downloaded({"1;\"A\";1.00;2024-01-02\r\n2;\"B\";1.00\r\n"}), Error,
                   "Record 2 of the delimited copy of DEMOLIB/ORDERS.ORDERS has 3 values for its 4 "
                   "fields.");
}

TEST(CheckCsvFile, CountsTheRecordsOrNamesTheLineThatBreaksTheFormat) {
  TempDir folder;
  folder.Write("ORDERS.CSV", "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n1;\"A\";1.00;2024-01-02\r\n\r\n");
  EXPECT_EQ(
      CheckCsvFile(folder.Path() + "ORDERS.CSV", kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", false),
      1u);
  folder.Write("ORDERS.CSV", "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n1;\"A\"x;1.00;2024-01-02\r\n");
  EXPECT_THROW_MSG(
      CheckCsvFile(folder.Path() + "ORDERS.CSV", kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", false),
      CsvCheckError, "Line 2 of ORDERS.CSV: text after the closing quote of a value.");
  folder.Write("ORDERS.CSV", "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n1;\"A\";1.0.0;2024-01-02\r\n");
  EXPECT_THROW_MSG(
      CheckCsvFile(folder.Path() + "ORDERS.CSV", kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", false),
      CsvCheckError, "Line 2 of ORDERS.CSV, field AMOUNT: \"1.0.0\" is not a number.");
}

// A Latin-1 letter on line 4, after an empty line: the one read of the
// checks finds the line that a read of its own finds.
TEST(CheckCsvFile, FindsTheFirstLineThatIsNotUtf8InTheSameRead) {
  TempDir folder;
  folder.Write("ORDERS.CSV",
               "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n1;\"CITT\xC3\x80\";1.00;2024-01-02\r\n\r\n"
               "3;\"CITT\xC0\";1.00;2024-01-02\r\n");
  const std::string path = folder.Path() + "ORDERS.CSV";
  FirstLineNotUtf8 characters;
  EXPECT_EQ(CheckCsvFile(path, kOrders, "DEMOLIB/ORDERS", "ORDERS.CSV", true, &characters), 2u);
  EXPECT_EQ(characters.Finish(), 4u);
  EXPECT_EQ(FirstLineNotUtf8InFile(path), 4u);
}

TEST(CsvUploadText, SendsTheRecordsAsTheHostReadsThem) {
  TempDir folder;
  folder.Write("ORDERS.CSV",
               "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n"
               " 1 ;\"  LEAD  \";-1.50;2024-01-02\n"
               "\r\n"
               "2;;0;2024-01-03\r\n"
               "3;\"\";2;2024-01-04\r\n"
               "4;\"say \"\"hi\"\"\";3; 2024-01-05 ");
  // Header and empty line left out, blanks around numbers and after text
  // dropped, an empty character value a blank, the quotes doubled again.
  const std::string expected =
      "1;\"  LEAD\";-1.50;2024-01-02\r\n"
      "2;\" \";0;2024-01-03\r\n"
      "3;\" \";2;2024-01-04\r\n"
      "4;\"say \"\"hi\"\"\";3;2024-01-05\r\n";
  for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    CsvUploadText text(folder.Path() + "ORDERS.CSV", kOrders);
    std::string sent;
    std::vector<char> buffer(size);
    while (const std::size_t got = text.Read(buffer)) sent.append(buffer.data(), got);
    EXPECT_EQ(sent, expected) << "read " << size << " bytes at a time";
    EXPECT_EQ(text.RecordCount(), 4u);
  }
}

// Numbers and dates that came in quotes go without them, as the host reads
// numbers; one holding what would end it (a file changed since its checks)
// keeps them, so that the host finds each value where it is.
TEST(CsvUploadText, SendsQuotedNumbersUnquotedUnlessTheyNeedQuotes) {
  TempDir folder;
  folder.Write("ORDERS.CSV",
               "ORDNO;CUSTNAME;AMOUNT;ORDDATE\r\n"
               "\" 5 \";\"A\";\"-1.50\";\"2024-01-02\"\r\n"
               "6;\"B\";\"1;5\";2024-01-03\r\n");
  CsvUploadText text(folder.Path() + "ORDERS.CSV", kOrders);
  std::string sent;
  std::vector<char> buffer(4096);
  while (const std::size_t got = text.Read(buffer)) sent.append(buffer.data(), got);
  EXPECT_EQ(sent, "5;\"A\";-1.50;2024-01-02\r\n6;\"B\";\"1;5\";2024-01-03\r\n");
}

}  // namespace
}  // namespace velmora

// GetData and SetData of a file of packed, zoned, binary, date and character
// fields (DEMOLIB/ORDERS of the substitute host) through velmora-cli: as
// text they stop before anything moves; as CSV the records go both ways
// unchanged, an edited value arrives as edited, a CSV file that does not
// fit the fields is refused before anything is sent, and a value the host
// refuses leaves the member as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::ProgramResult;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr std::size_t kOrderLength = 111;  // the record length of DEMOLIB/ORDERS
constexpr char kHeader[] = "ORDNO;ORDDATE;CUSTNO;CUSTNAME;QTY;PRICE;AMOUNT;DISCOUNT;STATUS;NOTE";
constexpr char kTextRefusal[] =
    "DEMOLIB/ORDERS cannot be moved as text: its field ORDNO is packed decimal, whose bytes a "
    "text transfer corrupts. The CSV format moves it safely.";

// The digits, '-' and '.' of text in EBCDIC, as the host keeps a timestamp.
std::string Ebcdic(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    bytes += c == '-' ? '\x60' : c == '.' ? '\x4B' : static_cast<char>(0xF0 + (c - '0'));
  }
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The line with its value of field number `field` (from 0) replaced.
std::string WithValue(const std::string& line, std::size_t field, const std::string& value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < field; ++i) start = line.find(';', start) + 1;
  const std::size_t end = line.find(';', start);
  return line.substr(0, start) + value + (end == std::string::npos ? "" : line.substr(end));
}

class DataFormatTest : public ::testing::Test {
 protected:
  DataFormatTest() : host_(HostSimOptions{.users = {"DEVUSER:Secret1"}, .demo = true}) {}

  ProgramResult Cli(const std::vector<std::string>& command) {
    std::vector<std::string> args = {"--host",  host_.Address(), "--user",
                                     "devuser", "--work-dir",    work_.Path()};
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}});
  }

  std::string Orders() const { return ReadFileBytes(host_.Root() + "DEMOLIB/ORDERS/ORDERS.MBR"); }
  // The commands the host received since it had received `before`.
  std::vector<std::string> SentSince(std::size_t before) const {
    const std::vector<std::string> lines = host_.TranscriptLines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
  }
  bool AnySent(std::size_t before, std::string_view prefix) const {
    for (const std::string& line : SentSince(before)) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }
  // GetData as CSV, whose lines come back.
  std::vector<std::string> CsvLines() {
    const ProgramResult got = Cli({"getdata", "--format", "csv", "DEMOLIB", "ORDERS"});
    EXPECT_EQ(got.exit_code, 0) << got.err;
    return Lines(work_.Read("DEMOLIB/ORDERS.CSV"));
  }

  HostSim host_;
  TempDir work_;
};

TEST_F(DataFormatTest, AsTextBothStopBeforeTheTransferNamingTheField) {
  const std::string before = Orders();
  ProgramResult got = Cli({"getdata", "DEMOLIB", "ORDERS"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_TRUE(got.err.ends_with(std::string(kTextRefusal) + "\n")) << got.err;
  EXPECT_FALSE(work_.Exists("DEMOLIB"));
  EXPECT_FALSE(AnySent(0, "RETR DEMOLIB/"));

  work_.Write("DEMOLIB/ORDERS.DATA", "whatever a user typed\r\n");
  const std::size_t sent = host_.TranscriptLines().size();
  got = Cli({"setdata", "--format", "text", "DEMOLIB", "ORDERS"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_TRUE(got.err.ends_with(std::string(kTextRefusal) + "\n")) << got.err;
  EXPECT_FALSE(AnySent(sent, "STOR"));
  EXPECT_EQ(Orders(), before);
}

TEST_F(DataFormatTest, AsCsvTheRecordsGoBothWaysUnchanged) {
  const std::string before = Orders();
  const std::vector<std::string> lines = CsvLines();
  ASSERT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[1],
            "2500001;2024-01-02;100001;\"ROSSI FORNITURE SRL\";1;1.25;1.25;0.00;\"O\";\"\"");
  EXPECT_EQ(lines[2].substr(lines[2].rfind(';')), ";\"Consegna \"\"urgente\"\"\"");
  EXPECT_EQ(lines[4].substr(lines[4].rfind(';')), ";\"  rientrato a magazzino\"");
  EXPECT_TRUE(lines[6].starts_with("2500006;2024-01-03;100006;\"LIBRERIA GALILEI\";")) << lines[6];
  EXPECT_NE(lines[6].find(";-745.20;"), std::string::npos) << lines[6];

  const ProgramResult sent = Cli({"setdata", "--format", "csv", "DEMOLIB", "ORDERS"});
  ASSERT_EQ(sent.exit_code, 0) << sent.err;
  EXPECT_NE(sent.err.find("SetData DEMOLIB/ORDERS.CSV -> DEMOLIB/ORDERS.ORDERS (300 records)"),
            std::string::npos)
      << sent.err;
  EXPECT_EQ(Orders(), before);
}

TEST_F(DataFormatTest, AnEditedAmountArrivesAsThatAmount) {
  const std::string before = Orders();
  std::vector<std::string> lines = CsvLines();
  lines[8] = WithValue(lines[8], 6, "-1234.50");
  work_.Write("DEMOLIB/ORDERS.CSV", Joined(lines));
  const ProgramResult sent = Cli({"setdata", "--format", "csv", "DEMOLIB", "ORDERS"});
  ASSERT_EQ(sent.exit_code, 0) << sent.err;
  const std::string after = Orders();
  ASSERT_EQ(after.size(), before.size());
  // AMOUNT, packed (11,2), at byte 59 of the eighth record.
  const std::size_t amount = 7 * kOrderLength + 59;
  EXPECT_EQ(after.substr(amount, 6), std::string("\x00\x00\x01\x23\x45\x0D", 6));
  EXPECT_EQ(after.substr(0, amount), before.substr(0, amount));
  EXPECT_EQ(after.substr(amount + 6), before.substr(amount + 6));
}

// A file that does not fit the fields is refused with its line and field,
// and nothing goes to the host: no work file, no upload, no copy.
TEST_F(DataFormatTest, ACsvFileThatDoesNotFitIsRefusedBeforeAnythingIsSent) {
  const std::string before = Orders();
  const std::vector<std::string> lines = CsvLines();
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  std::vector<Case> cases;
  auto edited = [&](std::size_t line, std::size_t field, const std::string& value) {
    std::vector<std::string> copy = lines;
    copy[line] = WithValue(copy[line], field, value);
    return copy;
  };
  cases.push_back({edited(3, 6, "12A.50"),
                   "Line 4 of DEMOLIB/ORDERS.CSV, field AMOUNT: \"12A.50\" is not a number."});
  cases.push_back({edited(5, 5, "3.141"),
                   "Line 6 of DEMOLIB/ORDERS.CSV, field PRICE: \"3.141\" has 3 decimals, more "
                   "than the 2 of the field."});
  cases.push_back({edited(7, 1, "2024-02-30"),
                   "Line 8 of DEMOLIB/ORDERS.CSV, field ORDDATE: \"2024-02-30\" is not a date in "
                   "the form YYYY-MM-DD."});
  cases.push_back({edited(0, 6, "IMPORTO"),
                   "The header line of DEMOLIB/ORDERS.CSV does not match the fields of "
                   "DEMOLIB/ORDERS: field 7 is \"IMPORTO\" in the header, \"AMOUNT\" in "
                   "DEMOLIB/ORDERS."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    work_.Write("DEMOLIB/ORDERS.CSV", Joined(c.lines));
    const std::size_t sent = host_.TranscriptLines().size();
    const ProgramResult got = Cli({"setdata", "--format", "csv", "DEMOLIB", "ORDERS"});
    EXPECT_EQ(got.exit_code, 1);
    EXPECT_TRUE(got.err.ends_with(c.message + "\n")) << got.err;
    EXPECT_FALSE(AnySent(sent, "STOR"));
    EXPECT_FALSE(AnySent(sent, "RCMD CRTPF"));
    EXPECT_FALSE(AnySent(sent, "RCMD CPY"));
    EXPECT_EQ(Orders(), before);
  }
}

// What passes the checks but not the host: a timestamp of more fraction
// digits than the field keeps. The host's words and the count end the
// operation, and the member is as it was.
TEST_F(DataFormatTest, AValueTheHostRefusesLeavesTheMemberAsItWas) {
  const std::string root = host_.Root() + "MYLIB/EVENTS/";
  WriteFileBytes(root + "file.json",
                 R"({"type": "*DATA", "fields": [{"name": "ID", "type": "S", "length": 5},)"
                 R"( {"name": "CHANGED", "type": "Z"}]})");
  const std::string records = Ebcdic("00001") + Ebcdic("2024-03-14-09.12.00.000000") +
                              Ebcdic("00002") + Ebcdic("2024-03-15-10.00.00.500000");
  WriteFileBytes(root + "EVENTS.MBR", records);
  work_.Write("MYLIB/EVENTS.CSV",
              "ID;CHANGED\r\n1;2024-03-14-09.12.00.000000\r\n2;2024-03-15-10.00.00.123456789\r\n");
  const ProgramResult got = Cli({"setdata", "--format", "csv", "MYLIB", "EVENTS"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_NE(got.err.find("The host refused 1 of the 2 records of MYLIB/EVENTS.CSV: Error occurred "
                         "on command CPYFRMIMPF"),
            std::string::npos)
      << got.err;
  EXPECT_NE(got.err.find("Record 2 of member VLMCSV not copied: value "
                         "\"2024-03-15-10.00.00.123456789\" for field CHANGED not valid."),
            std::string::npos)
      << got.err;
  EXPECT_TRUE(got.err.ends_with("The member MYLIB/EVENTS.EVENTS is as it was.\n")) << got.err;
  EXPECT_EQ(ReadFileBytes(root + "EVENTS.MBR"), records);
  EXPECT_FALSE(AnySent(0, "RCMD CPYF "));
}

TEST_F(DataFormatTest, AHeaderAloneEmptiesTheMember) {
  work_.Write("DEMOLIB/ORDERS.CSV", std::string(kHeader) + "\r\n");
  const ProgramResult got = Cli({"setdata", "--format", "csv", "DEMOLIB", "ORDERS"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(Orders(), "");
  EXPECT_EQ(host_.TranscriptLines().back(), "RCMD CLRPFM FILE(DEMOLIB/ORDERS) MBR(ORDERS)");
}

// The list names each field's type as the host does, its length in digits
// for the numbers, decimals for those only; a description's tab is shown as
// an escape so that the columns hold.
TEST_F(DataFormatTest, FieldsListsTheLayoutOneFieldALine) {
  ProgramResult got = Cli({"fields", "DEMOLIB", "ORDERS"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(got.out,
            "ORDNO\tPACKED\t7\t0\tOrder number\n"
            "ORDDATE\tDATE\t10\t\tOrder date\n"
            "CUSTNO\tZONED\t6\t0\tCustomer number\n"
            "CUSTNAME\tCHAR\t30\t\tCustomer name\n"
            "QTY\tBINARY\t9\t0\tQuantity\n"
            "PRICE\tPACKED\t9\t2\tUnit price\n"
            "AMOUNT\tPACKED\t11\t2\tAmount\n"
            "DISCOUNT\tZONED\t5\t2\tDiscount percent\n"
            "STATUS\tCHAR\t1\t\tStatus: O open, S shipped, C cancelled\n"
            "NOTE\tCHAR\t40\t\tNote\n");

  WriteFileBytes(
      host_.Root() + "MYLIB/EVENTS/file.json",
      R"({"type": "*DATA", "fields": [{"name": "AT", "type": "T", "text": "Ora\tlocale"},)"
      R"( {"name": "CHANGED", "type": "Z"}]})");
  WriteFileBytes(host_.Root() + "MYLIB/EVENTS/EVENTS.MBR", "");
  got = Cli({"fields", "MYLIB", "EVENTS"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(got.out, "AT\tTIME\t8\t\tOra\\x09locale\nCHANGED\tTIMESTAMP\t26\t\t\n");
}

TEST_F(DataFormatTest, FieldsOfAFileTheHostDoesNotDescribeFailWithItsWords) {
  const ProgramResult got = Cli({"fields", "DEMOLIB", "NOFILE"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_NE(got.err.find("The host did not give the fields of DEMOLIB/NOFILE: "), std::string::npos)
      << got.err;
  EXPECT_TRUE(got.err.ends_with("CPF3012: File NOFILE in library DEMOLIB not found.\n")) << got.err;
}

// The window's Formato is velmora-cli's default too; a value it does not
// allow stops the command before it connects.
TEST_F(DataFormatTest, TheFormatComesFromTheSettingUnlessAnOptionGivesIt) {
  work_.Write("Velmora.ini", "[PARAMS]\r\nFormato=CSV\r\n");
  ProgramResult got = Cli({"getdata", "DEMOLIB", "CUSTOMERS"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  EXPECT_TRUE(work_.Read("DEMOLIB/CUSTOMERS.CSV")
                  .starts_with("CUSTNO;NAME;STREET;CITY;PROV;ZIP;COUNTRY;PHONE;CRDLIM;STATUS\r\n"
                               "100001;\"ROSSI FORNITURE SRL\";\"VIA MANZONI 12\";\"MILANO\";"
                               "\"MI\";\"20121\";\"IT\";\"02 7654321\";15000.00;\"A\"\r\n"));
  got = Cli({"getdata", "--format", "text", "DEMOLIB", "CUSTOMERS"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  EXPECT_TRUE(work_.Read("DEMOLIB/CUSTOMERS.DATA").starts_with("100001ROSSI FORNITURE SRL"));

  work_.Write("Velmora.ini", "[PARAMS]\r\nFormato=csv\r\n");
  const std::size_t sent = host_.TranscriptLines().size();
  got = Cli({"getdata", "DEMOLIB", "CUSTOMERS"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_EQ(got.err,
            "Settings file \"" + work_.Path() +
                "Velmora.ini\": Formato=csv is not allowed; Formato takes Testo or CSV.\n");
  EXPECT_EQ(host_.TranscriptLines().size(), sent);
  EXPECT_EQ(Cli({"getdata", "--format", "excel", "DEMOLIB", "CUSTOMERS"}).exit_code, 2);
}

}  // namespace
}  // namespace velmora

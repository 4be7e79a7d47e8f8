// The CCSID of the local files end to end: velmora-cli against the substitute
// host, whose files hold the characters of their own CCSID and whose text
// transfers convert them. A file of CCSID 1144 holds the euro sign, which
// TYPE A (ISO 8859-1) cannot carry and UTF-8 can.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/report_read_again.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::BeforeReportReadAgain;
using testing::HostSim;
using testing::HostSimOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// "// Prezzo: 5 €, città" as the host keeps it in a file of CCSID 1144 (the
// store's table puts the euro sign at 0xA4).
constexpr char kStored[] = "// Prezzo: 5 \xA4, citt\xE0\n";
constexpr char kUtf8[] = "// Prezzo: 5 \xE2\x82\xAC, citt\xC3\xA0\r\n";

std::string SeededHost(const TempDir& folder) {
  const std::string root = folder.Path() + "host/";
  testing::WriteFileBytes(root + "MYLIB/PREZZI/file.json",
                          R"({"type": "*DATA", "rcdlen": 80, "ccsid": 1144})");
  testing::WriteFileBytes(root + "MYLIB/PREZZI/PREZZI.MBR", std::string(kStored) + "5 EUR\n");
  testing::WriteFileBytes(
      root + "DEVLIB/QRPGLESRC/file.json",
      R"({"type": "*SRC", "rcdlen": 112, "ccsid": 1144, "members": {"LISTINO": {"srctype": "RPGLE", "text": "Listino citt\u00e0"}}})");
  testing::WriteFileBytes(root + "DEVLIB/QRPGLESRC/LISTINO.MBR", kStored);
  return root;
}

class CharacterSet : public ::testing::Test {
 protected:
  CharacterSet()
      : host_(HostSimOptions{.users = {"DEVUSER:Secret1"}, .root = SeededHost(folder_)}),
        work_(folder_.Path() + "work/") {
    testing::WriteFileBytes(work_ + "Velmora.ini", "");
  }

  ProgramResult Cli(std::vector<std::string> command) {
    std::vector<std::string> args = {"--host",  host_.Address(), "--user",
                                     "devuser", "--work-dir",    work_};
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}});
  }
  std::string Local(const std::string& name) const { return testing::ReadFileBytes(work_ + name); }
  std::string Stored(const std::string& path) const {
    return testing::ReadFileBytes(host_.Root() + path);
  }

  TempDir folder_;
  HostSim host_;
  std::string work_;
};

// A CCSID refused is refused before anything is sent, the option's named
// as the option's, the file's with the file and its key; an EBCDIC one with
// two usual choices.
TEST_F(CharacterSet, ARefusedCcsidSendsNothing) {
  struct Case {
    std::vector<std::string> option;
    std::string setting;
    std::string message;
  };
  const std::string in_file = "Settings file \"" + work_ + "Velmora.ini\", key CCSID: ";
  const auto number = [](const std::string& shown) {
    return "The CCSID \"" + shown + "\" must be a whole number from 1 to 65533.";
  };
  const auto ebcdic = [](const std::string& ccsid) {
    return "The CCSID " + ccsid +
           " is an EBCDIC one, which local files cannot use: choose an ASCII-based or Unicode "
           "CCSID, such as 1208 (UTF-8) or 1252 (Windows Latin-1).";
  };
  for (const Case& c :
       {Case{{"--ccsid", "0"}, "", number("0")}, Case{{"--ccsid", "65534"}, "", number("65534")},
        Case{{"--ccsid", "1208 UTF-8"}, "1208", number("1208 UTF-8")},
        Case{{}, "utf8", in_file + number("utf8")}, Case{{"--ccsid", "37"}, "", ebcdic("37")},
        Case{{"--ccsid", "500"}, "", ebcdic("500")}, Case{{}, "1144", in_file + ebcdic("1144")}}) {
    SCOPED_TRACE(c.message);
    testing::WriteFileBytes(work_ + "Velmora.ini", "[PARAMS]\r\nCCSID=" + c.setting + "\r\n");
    std::vector<std::string> command = c.option;
    command.insert(command.end(), {"getdata", "MYLIB", "PREZZI"});
    ProgramResult result = Cli(command);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message + "\n");
  }
  EXPECT_TRUE(host_.TranscriptLines().empty());
  EXPECT_FALSE(std::filesystem::exists(work_ + "MYLIB"));
}

// Under TYPE A the host's ASCII CCSID has no euro sign: it arrives as 0x1A,
// and the member is named with the count of such lines.
TEST_F(CharacterSet, TypeALosesTheEuroSignAndSaysSo) {
  ProgramResult data = Cli({"getdata", "MYLIB", "PREZZI"});
  ASSERT_EQ(data.exit_code, 0) << data.err;
  EXPECT_EQ(Local("MYLIB/PREZZI.DATA"), "// Prezzo: 5 \x1A, citt\xE0\r\n5 EUR\r\n");
  EXPECT_NE(data.err.find("Warning: MYLIB/PREZZI.PREZZI has 1 line with characters the chosen "
                          "CCSID cannot hold (0x1A in their place)\n"),
            std::string::npos)
      << data.err;

  ProgramResult files = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "LISTINO"});
  ASSERT_EQ(files.exit_code, 0) << files.err;
  EXPECT_EQ(Local("DEVLIB/QRPGLESRC/LISTINO.RPGLE"), "// Prezzo: 5 \x1A, citt\xE0\r\n");
  EXPECT_NE(files.err.find("Warning: LISTINO has 1 line with characters the chosen CCSID cannot "
                           "hold (0x1A in their place)\n"),
            std::string::npos)
      << files.err;
}

// Under 1208 every character arrives, as UTF-8, and goes back to the host
// as it was; the CCSID setting does what --ccsid does.
TEST_F(CharacterSet, Utf8KeepsEveryCharacterBothWays) {
  ProgramResult data = Cli({"--ccsid", "1208", "getdata", "MYLIB", "PREZZI"});
  ASSERT_EQ(data.exit_code, 0) << data.err;
  EXPECT_EQ(Local("MYLIB/PREZZI.DATA"), std::string(kUtf8) + "5 EUR\r\n");
  EXPECT_EQ(data.err.find("Warning"), std::string::npos) << data.err;
  // After the RCMD of the file's fields, the first transfer's TYPE.
  EXPECT_EQ(host_.TranscriptLines()[6], "TYPE C 1208");

  testing::WriteFileBytes(work_ + "Velmora.ini", "[PARAMS]\r\nCCSID=1208\r\n");
  ProgramResult back = Cli({"setdata", "MYLIB", "PREZZI"});
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(Stored("MYLIB/PREZZI/PREZZI.MBR"), std::string(kStored) + "5 EUR\n");

  ProgramResult files = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "LISTINO"});
  ASSERT_EQ(files.exit_code, 0) << files.err;
  EXPECT_EQ(Local("DEVLIB/QRPGLESRC/LISTINO.RPGLE"), kUtf8);
  EXPECT_EQ(Local("DEVLIB/QRPGLESRC/LISTINO.TEXT"), "Listino citt\xC3\xA0\r\n");
  ProgramResult put =
      Cli({"putfiles", "DEVLIB", "QRPGLESRC", work_ + "DEVLIB/QRPGLESRC/LISTINO.RPGLE"});
  ASSERT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(Stored("DEVLIB/QRPGLESRC/LISTINO.MBR"), kStored);
  // The description goes back in a CL command, which the host reads in its
  // own ASCII CCSID: as Latin-1.
  EXPECT_EQ(BeforeReportReadAgain(host_.TranscriptLines()).back(),
            "RCMD CHGPFM FILE(DEVLIB/QRPGLESRC) MBR(LISTINO) SRCTYPE(RPGLE) TEXT('Listino "
            "citt\xE0')");
  EXPECT_NE(Stored("DEVLIB/QRPGLESRC/file.json").find("\"Listino citt\xC3\xA0\""),
            std::string::npos);
}

// A description holds 50 characters, which under 1208 may take up to 100
// bytes of the report: it arrives whole, never cut inside a character, and
// goes back as it was.
TEST_F(CharacterSet, Utf8DescriptionsOfFiftyCharactersArriveAndGoBackWhole) {
  const std::string fifty = "Verifica qualit\xC3\xA0 e quantit\xC3\xA0 dei movimenti contabil";
  std::string accents = "a";
  for (int i = 0; i < 49; ++i) accents += "\xC3\xA8";
  testing::WriteFileBytes(
      host_.Root() + "DEVLIB/QRPGLESRC/file.json",
      R"({"type": "*SRC", "rcdlen": 112, "ccsid": 1144, "members": {)"
      R"("MOVIMENTI": {"srctype": "RPGLE", "text": "Verifica qualit\u00e0 e quantit\u00e0 dei movimenti contabil"},)"
      R"("ACCENTI": {"srctype": "RPGLE", "text": "a)" +
          [] {
            std::string escaped;
            for (int i = 0; i < 49; ++i) escaped += "\\u00e8";
            return escaped;
          }() +
          R"("}}})");
  testing::WriteFileBytes(host_.Root() + "DEVLIB/QRPGLESRC/MOVIMENTI.MBR", "A\n");
  testing::WriteFileBytes(host_.Root() + "DEVLIB/QRPGLESRC/ACCENTI.MBR", "B\n");
  ProgramResult files = Cli({"--ccsid", "1208", "getfiles", "DEVLIB", "QRPGLESRC", "*ALL"});
  ASSERT_EQ(files.exit_code, 0) << files.err;
  EXPECT_EQ(Local("DEVLIB/QRPGLESRC/MOVIMENTI.TEXT"), fifty + "\r\n");
  EXPECT_EQ(Local("DEVLIB/QRPGLESRC/ACCENTI.TEXT"), accents + "\r\n");

  ProgramResult put =
      Cli({"--ccsid", "1208", "putfiles", "DEVLIB", "QRPGLESRC",
           work_ + "DEVLIB/QRPGLESRC/ACCENTI.RPGLE", work_ + "DEVLIB/QRPGLESRC/MOVIMENTI.RPGLE"});
  ASSERT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(put.err.find("Warning"), std::string::npos) << put.err;
  const std::string stored = Stored("DEVLIB/QRPGLESRC/file.json");
  EXPECT_NE(stored.find("\"" + fifty + "\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"" + accents + "\""), std::string::npos) << stored;
}

// The host reads CL commands in its own ASCII CCSID: a description with
// characters beyond Latin-1 cannot reach it whole, and the user hears so.
TEST_F(CharacterSet, Utf8DescriptionTheHostCannotReceiveWholeIsWarnedOf) {
  testing::WriteFileBytes(work_ + "src/PREZZI.RPGLE", "A\r\n");
  testing::WriteFileBytes(work_ + "src/PREZZI.TEXT", "Prezzi in \xE2\x82\xAC\r\n");
  ProgramResult put =
      Cli({"--ccsid", "1208", "putfiles", "DEVLIB", "QRPGLESRC", work_ + "src/PREZZI.RPGLE"});
  ASSERT_EQ(put.exit_code, 0) << put.err;
  EXPECT_NE(put.err.find("Warning: the description of PREZZI.RPGLE holds 1 character the host "
                         "cannot receive in a command; it gets 0x1A for them"),
            std::string::npos)
      << put.err;
}

// A Latin-1 file sent under 1208 is named before it goes; the host makes
// 0x1A of the byte it cannot read.
TEST_F(CharacterSet, Utf8WarnsOfALocalFileThatIsNot) {
  testing::WriteFileBytes(work_ + "MYLIB/PREZZI.DATA", "5 EUR\r\ncitt\xE0\r\n");
  ProgramResult result = Cli({"--ccsid", "1208", "setdata", "MYLIB", "PREZZI"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("Warning: " + work_ +
                            "MYLIB/PREZZI.DATA is not valid UTF-8 (first at "
                            "line 2); the host puts 0x1A for what it cannot read\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Stored("MYLIB/PREZZI/PREZZI.MBR"), "5 EUR\ncitt\x1A\n");
}

}  // namespace
}  // namespace velmora

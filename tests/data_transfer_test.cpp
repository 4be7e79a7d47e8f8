// GetData and SetData end to end: velmora-cli against the substitute host,
// and the same operations against Debian's vsftpd, a server no one here
// wrote, on loopback.
#include "operations/data_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vsftpd.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;
using Commands = std::vector<std::string>;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A data physical file MYLIB/CUSTOMERS with one member of the same name.
std::string SeededHost(const TempDir& folder, const std::string& records) {
  const std::string root = folder.Path() + "host/";
  WriteFile(root + "MYLIB/CUSTOMERS/file.json", R"({"type": "*DATA", "rcdlen": 40})");
  WriteFile(root + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", records);
  return root;
}

class DataCommandTest : public ::testing::Test {
 protected:
  DataCommandTest()
      : host_(HostSimOptions{.users = {"DEVUSER:Secret1"},
                             .root = SeededHost(folder_,
                                                "000001 ROSSI MARIO    \n\xC8"
                                                "2 VERDI\n")}),
        work_(folder_.Path() + "work/") {
    std::filesystem::create_directories(work_);
  }

  ProgramResult Cli(const std::vector<std::string>& command,
                    const std::string& password = "Secret1") {
    std::vector<std::string> args = {"--host",  host_.Address(), "--user",
                                     "devuser", "--work-dir",    work_};
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", password}});
  }

  std::string HostMember() const {
    return ReadFile(host_.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR");
  }

  TempDir folder_;
  HostSim host_;
  std::string work_;
};

TEST_F(DataCommandTest, GetDataWritesTheMemberWithCrLf) {
  ProgramResult result = Cli({"getdata", "MYLIB", "CUSTOMERS"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadFile(work_ + "MYLIB/CUSTOMERS.DATA"),
            "000001 ROSSI MARIO\r\n\xC8"
            "2 VERDI\r\n");
  EXPECT_NE(result.err.find("GetData MYLIB/CUSTOMERS.CUSTOMERS -> MYLIB/CUSTOMERS.DATA (2 lines)"),
            std::string::npos)
      << result.err;
  std::vector<std::string> dialogue = host_.TranscriptLines();
  ASSERT_EQ(dialogue.size(), 8u);
  EXPECT_EQ(dialogue[0], "USER devuser");
  EXPECT_EQ(dialogue[1], "PASS ****");
  EXPECT_EQ(dialogue[2], "TYPE I");
  EXPECT_EQ(dialogue[3], "SYST");
  EXPECT_EQ(dialogue[4], "SITE NAMEFMT 0");
  EXPECT_EQ(dialogue[5], "TYPE A");
  EXPECT_EQ(dialogue[6].substr(0, 5), "PORT ");
  EXPECT_EQ(dialogue[7], "RETR MYLIB/CUSTOMERS.CUSTOMERS");
  EXPECT_EQ(result.out.find("Secret1"), std::string::npos);
  EXPECT_EQ(result.err.find("Secret1"), std::string::npos);
}

TEST_F(DataCommandTest, SetDataReplacesTheMember) {
  WriteFile(work_ + "MYLIB/CUSTOMERS.DATA", "000009 BIANCHI\r\n000010 NERI\n000011 GIALLI");
  ProgramResult result = Cli({"setdata", "MYLIB", "CUSTOMERS"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(HostMember(), "000009 BIANCHI\n000010 NERI\n000011 GIALLI\n");
  EXPECT_EQ(host_.TranscriptLines().back(), "STOR MYLIB/CUSTOMERS.CUSTOMERS");
}

// Records come back as they went, but for the trailing blanks the host pads
// every record with.
TEST_F(DataCommandTest, RoundTripKeepsEveryByte) {
  ASSERT_EQ(Cli({"getdata", "MYLIB", "CUSTOMERS"}).exit_code, 0);
  ASSERT_EQ(Cli({"setdata", "MYLIB", "CUSTOMERS"}).exit_code, 0);
  EXPECT_EQ(HostMember(),
            "000001 ROSSI MARIO\n\xC8"
            "2 VERDI\n");
}

TEST_F(DataCommandTest, SetDataWithoutTheLocalFileSendsNothing) {
  ProgramResult result = Cli({"setdata", "MYLIB", "CUSTOMERS"});
  EXPECT_EQ(result.exit_code, 1);
  const std::string path = work_ + "MYLIB/CUSTOMERS.DATA";
  EXPECT_NE(result.err.find("Cannot open file \"" + path + "\". No such file or directory."),
            std::string::npos)
      << result.err;
  EXPECT_EQ(host_.TranscriptLines(),
            (Commands{"USER devuser", "PASS ****", "TYPE I", "SYST", "SITE NAMEFMT 0"}));
}

TEST_F(DataCommandTest, FailedDownloadWritesNothing) {
  WriteFile(work_ + "MYLIB/NOPE.DATA", "older\r\n");
  ProgramResult result = Cli({"getdata", "MYLIB", "NOPE"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Specified file NOPE in library MYLIB not found."), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(work_ + "MYLIB/NOPE.DATA"), "older\r\n");
}

TEST_F(DataCommandTest, EmptyMemberAndEmptyFile) {
  WriteFile(host_.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "");
  ASSERT_EQ(Cli({"getdata", "MYLIB", "CUSTOMERS"}).exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(work_ + "MYLIB/CUSTOMERS.DATA"));
  EXPECT_EQ(std::filesystem::file_size(work_ + "MYLIB/CUSTOMERS.DATA"), 0u);
  WriteFile(host_.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "OLD\n");
  ASSERT_EQ(Cli({"setdata", "MYLIB", "CUSTOMERS"}).exit_code, 0);
  EXPECT_EQ(HostMember(), "");
}

TEST_F(DataCommandTest, WrongPasswordIsTheHostsWords) {
  ProgramResult result = Cli({"getdata", "MYLIB", "CUSTOMERS"}, "wrong");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err.substr(result.err.find('\n') + 1),
            "Log on attempt by user DEVUSER rejected.\n");
}

TEST_F(DataCommandTest, TraceShowsTheDialogueButNotThePassword) {
  ProgramResult result = Cli({"--trace", "getdata", "MYLIB", "CUSTOMERS"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("> PASS ****"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("< 250 File transfer completed successfully."), std::string::npos);
  EXPECT_EQ(result.err.find("Secret1"), std::string::npos);
}

TEST_F(DataCommandTest, HostAndUserComeFromTheSettingsFile) {
  WriteFile(work_ + "Velmora.ini",
            "[PARAMS]\r\nSistema=" + host_.Address() + "\r\nUtente=devuser\r\n");
  ProgramResult result =
      RunProgram(VELMORA_CLI_PATH, {"--work-dir", work_, "getdata", "MYLIB", "CUSTOMERS"},
                 {{"VELMORA_PASSWORD", "Secret1"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(host_.TranscriptLines().front(), "USER devuser");
}

TEST(DataCommandUsage, BadUsageExitsWithTwo) {
  TempDir work;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{},
        {"getdata", "MYLIB"},
        {"nosuch", "A", "B"},
        {"--work-dir", work.Path(), "getdata", "MYLIB", "CUSTOMERS"}}) {
    ProgramResult result = RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "x"}});
    EXPECT_EQ(result.exit_code, 2) << result.err;
  }
}

// The same operations against vsftpd: LIB/FILE.MEMBER is the file FILE.MEMBER
// in the folder LIB, anonymous users get 230 for USER and no PASS.
TEST(DataTransferAgainstVsftpd, GetAndSetData) {
  testing::Vsftpd server;
  WriteFile(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS", "REC1  \nREC2\n");
  std::filesystem::permissions(server.Root() + "MYLIB", std::filesystem::perms::all);
  TempDir work;
  TAS400Connection connection;
  HostLogin login{server.Address(), testing::Vsftpd::kUser, "unused"};
  DataTransferResult got = GetData(connection, login, work.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(got.line_count, 2);
  EXPECT_EQ(ReadFile(work.Path() + "MYLIB/CUSTOMERS.DATA"), "REC1  \r\nREC2\r\n");
  WriteFile(work.Path() + "MYLIB/CUSTOMERS.DATA", "NEW1\r\nNEW2\r\nNEW3\r\n");
  SetData(connection, login, work.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(ReadFile(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS"), "NEW1\nNEW2\nNEW3\n");
}

TEST(DataTransferAgainstVsftpd, PassiveMode) {
  testing::Vsftpd server;
  WriteFile(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS", "REC1\n");
  std::filesystem::permissions(server.Root() + "MYLIB", std::filesystem::perms::all);
  TempDir work;
  TAS400Connection connection;
  HostLogin login{.host = server.Address(), .user = testing::Vsftpd::kUser, .passive = true};
  EXPECT_EQ(GetData(connection, login, work.Path(), "MYLIB", "CUSTOMERS").line_count, 1);
  WriteFile(work.Path() + "MYLIB/CUSTOMERS.DATA", "NEW1\r\n");
  SetData(connection, login, work.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(ReadFile(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS"), "NEW1\n");
  const std::string log = server.Log();
  EXPECT_NE(log.find("\"PASV\""), std::string::npos) << log;
  EXPECT_EQ(log.find("\"PORT"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"SITE"), std::string::npos) << log;
}

}  // namespace
}  // namespace velmora

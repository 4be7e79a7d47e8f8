// GetData and SetData end to end: velmora-cli against the substitute host,
// the same operations against Debian's vsftpd, a server no one here wrote, on
// loopback, and against the scripted peer for the exact bytes of an upload
// and the downloads that break off (the old .DATA must survive them all).
#include "operations/data_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/as400_connection.h"
#include "host/host_error.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/layout_peer.h"
#include "tests/support/process.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vsftpd.h"
#include "text/lines.h"

namespace velmora {
namespace {

using testing::AfterLogin;
using testing::BeginRetrieve;
using testing::BeginUpload;
using testing::CharacterLayout;
using testing::DataLink;
using testing::HostSim;
using testing::HostSimOptions;
using testing::PeerSession;
using testing::ProgramResult;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::ScriptedPeer;
using testing::ServeLayout;
using testing::TakeUpload;
using testing::TempDir;
using testing::WriteFileBytes;
using Commands = std::vector<std::string>;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A data physical file MYLIB/CUSTOMERS with one member of the same name.
std::string SeededHost(const TempDir& folder, const std::string& records) {
  const std::string root = folder.Path() + "host/";
  WriteFileBytes(root + "MYLIB/CUSTOMERS/file.json", R"({"type": "*DATA", "rcdlen": 40})");
  WriteFileBytes(root + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", records);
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
    return ReadFileBytes(host_.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR");
  }

  TempDir folder_;
  HostSim host_;
  std::string work_;
};

TEST_F(DataCommandTest, GetDataWritesTheMemberWithCrLf) {
  ProgramResult result = Cli({"getdata", "MYLIB", "CUSTOMERS"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadFileBytes(work_ + "MYLIB/CUSTOMERS.DATA"),
            "000001 ROSSI MARIO\r\n\xC8"
            "2 VERDI\r\n");
  EXPECT_NE(result.err.find("GetData MYLIB/CUSTOMERS.CUSTOMERS -> MYLIB/CUSTOMERS.DATA (2 lines)"),
            std::string::npos)
      << result.err;
  // A file of character fields only: today's transfer after the layout's check.
  std::vector<std::string> dialogue = AfterLogin(host_.TranscriptLines());
  for (std::string& line : dialogue) {
    if (line.starts_with("PORT ")) line = "PORT";
  }
  EXPECT_EQ(dialogue, (Commands{"RCMD DSPFFD FILE(MYLIB/CUSTOMERS) OUTPUT(*OUTFILE) "
                                "OUTFILE(QTEMP/VLMFFD) OUTMBR(*FIRST *REPLACE)",
                                "TYPE A", "PORT", "RETR QTEMP/VLMFFD.VLMFFD", "PORT",
                                "RETR MYLIB/CUSTOMERS.CUSTOMERS"}));
  EXPECT_EQ(result.out.find("Secret1"), std::string::npos);
  EXPECT_EQ(result.err.find("Secret1"), std::string::npos);
}

TEST_F(DataCommandTest, SetDataReplacesTheMember) {
  WriteFileBytes(work_ + "MYLIB/CUSTOMERS.DATA", "000009 BIANCHI\r\n000010 NERI\n000011 GIALLI");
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

// The local file is opened before the login: a missing one costs no sign-on.
TEST_F(DataCommandTest, SetDataWithoutTheLocalFileSendsNothing) {
  ProgramResult result = Cli({"setdata", "MYLIB", "CUSTOMERS"});
  EXPECT_EQ(result.exit_code, 1);
  const std::string path = work_ + "MYLIB/CUSTOMERS.DATA";
  EXPECT_NE(result.err.find("Cannot open file \"" + path + "\". No such file or directory."),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(host_.TranscriptLines().empty()) << ::testing::PrintToString(host_.TranscriptLines());
}

// An empty password, given or typed at the prompt, is refused before
// anything reaches the host, which would count a refused sign-on.
TEST_F(DataCommandTest, AnEmptyPasswordIsRefusedBeforeAnythingIsSent) {
  ProgramResult given = Cli({"getdata", "MYLIB", "CUSTOMERS"}, "");
  EXPECT_EQ(given.exit_code, 2);
  EXPECT_NE(given.err.find("VELMORA_PASSWORD is empty: an empty password is not sent to the host."),
            std::string::npos)
      << given.err;
  if (std::filesystem::exists("/usr/bin/script")) {
    // The prompt reads the terminal: script gives the program one, and an
    // empty line as the answer.
    const std::string command = "env -u VELMORA_PASSWORD " + std::string(VELMORA_CLI_PATH) +
                                " --host " + host_.Address() + " --user devuser --work-dir " +
                                work_ + " getdata MYLIB CUSTOMERS";
    ProgramResult typed = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, {}, "\n");
    EXPECT_NE(typed.out.find("No password typed: an empty password is not sent to the host."),
              std::string::npos)
        << typed.out << typed.err;
  }
  EXPECT_TRUE(host_.TranscriptLines().empty()) << ::testing::PrintToString(host_.TranscriptLines());
  EXPECT_FALSE(std::filesystem::exists(work_ + "MYLIB/CUSTOMERS.DATA"));
}

TEST_F(DataCommandTest, FailedDownloadWritesNothing) {
  WriteFileBytes(work_ + "MYLIB/NOPE.DATA", "older\r\n");
  ProgramResult result = Cli({"getdata", "MYLIB", "NOPE"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Specified file NOPE in library MYLIB not found."), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFileBytes(work_ + "MYLIB/NOPE.DATA"), "older\r\n");
}

TEST_F(DataCommandTest, EmptyMemberAndEmptyFile) {
  WriteFileBytes(host_.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "");
  ASSERT_EQ(Cli({"getdata", "MYLIB", "CUSTOMERS"}).exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(work_ + "MYLIB/CUSTOMERS.DATA"));
  EXPECT_EQ(std::filesystem::file_size(work_ + "MYLIB/CUSTOMERS.DATA"), 0u);
  WriteFileBytes(host_.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "OLD\n");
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
  WriteFileBytes(work_ + "Velmora.ini",
                 "[PARAMS]\r\nSistema=" + host_.Address() + "\r\nUtente=devuser\r\n");
  ProgramResult result =
      RunProgram(VELMORA_CLI_PATH, {"--work-dir", work_, "getdata", "MYLIB", "CUSTOMERS"},
                 {{"VELMORA_PASSWORD", "Secret1"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(host_.TranscriptLines().front(), "USER devuser");
}

// Each option takes the place of its key of Velmora.ini, whose value is then
// not even read; a key without its option gives its value.
TEST_F(DataCommandTest, OptionsOverrideTheSettingsFile) {
  struct Case {
    std::string settings;  // the keys of PARAMS
    std::vector<std::string> options;
    std::vector<std::string> sent;  // commands the host sees, in order, among others
    std::string not_sent;           // the start of a command the host does not see
  };
  const std::string elsewhere = "Sistema=127.0.0.1:1\r\nUtente=nobody\r\n";
  const std::vector<Case> cases = {
      {elsewhere + "Passivo=maybe\r\nTLS=yes\r\nCCSID=utf8\r\nConnessioni=many\r\n"
                   "CertificatoCA=missing.pem\r\n",
       {"--host", host_.Address(), "--user", "devuser", "--passive", "--no-tls", "--ccsid", "1208",
        "--connections", "2"},
       {"USER devuser", "TYPE C 1208", "PASV", "RETR MYLIB/CUSTOMERS.CUSTOMERS"},
       "AUTH"},
      {"Sistema=" + host_.Address() + "\r\nUtente=devuser\r\nPassivo=1\r\nCCSID=1252\r\n",
       {"--no-passive", "--ccsid", "850"},
       {"USER devuser", "TYPE C 850", "PORT", "RETR MYLIB/CUSTOMERS.CUSTOMERS"},
       "PASV"},
      {"Sistema=" + host_.Address() + "\r\nUtente=devuser\r\nPassivo=1\r\nCCSID=1252\r\n",
       {},
       {"USER devuser", "TYPE C 1252", "PASV", "RETR MYLIB/CUSTOMERS.CUSTOMERS"},
       "PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteFileBytes(work_ + "Velmora.ini", "[PARAMS]\r\n" + c.settings);
    std::vector<std::string> args = {"--work-dir", work_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"getdata", "MYLIB", "CUSTOMERS"});
    const std::size_t before = host_.TranscriptLines().size();
    const ProgramResult result =
        RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    Commands commands = host_.TranscriptLines();
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(before));
    auto at = commands.begin();
    for (const std::string& sent : c.sent) {
      at = std::find_if(at, commands.end(),
                        [&](const std::string& command) { return command.starts_with(sent); });
      ASSERT_NE(at, commands.end()) << sent;
      ++at;
    }
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [&](const std::string& command) {
      return command.starts_with(c.not_sent);
    })) << c.not_sent;
  }
}

// The library and file make both the local path and the host's: a name that
// breaks the IBM i rule is refused before connecting, and nothing is
// written outside the work folder or asked of the host.
TEST_F(DataCommandTest, NamesAreCheckedBeforeConnecting) {
  struct Case {
    std::vector<std::string> command;
    std::string message;
  };
  const std::string rule =
      "\" refused: an IBM i name has 1 to 10 characters, each a letter, a digit or one of $ # @ _ "
      "., the first a letter or $ # @.";
  const std::vector<Case> cases = {
      {{"getdata", "../ESCAPED", "F"}, "Library \"../ESCAPED" + rule},
      {{"getdata", "MYLIB", "../F"}, "File \"../F" + rule},
      {{"setdata", "../ESCAPED", "F"}, "Library \"../ESCAPED" + rule},
      {{"setdata", "MYLIB", "F/../../X"}, "File \"F/../../X" + rule},
  };
  WriteFileBytes(folder_.Path() + "ESCAPED/F.DATA", "outside\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ProgramResult result = Cli(c.command);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message + "\n");
  }
  EXPECT_TRUE(host_.TranscriptLines().empty());
  EXPECT_EQ(ReadFileBytes(folder_.Path() + "ESCAPED/F.DATA"), "outside\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(work_));
}

// A connection switch that holds anything but 0 or 1 is refused before the
// program connects: TLS=yes once meant a log-on in clear.
TEST_F(DataCommandTest, SwitchValuesOtherThanZeroOrOneAreRefusedBeforeConnecting) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::string path = work_ + "Velmora.ini";
  const std::vector<Case> cases = {
      {"TLS=yes", "TLS=yes is not allowed; TLS takes 0 or 1."},
      {"TLS=true", "TLS=true is not allowed; TLS takes 0 or 1."},
      {"TLS=on", "TLS=on is not allowed; TLS takes 0 or 1."},
      {"tls=Y", "TLS=Y is not allowed; TLS takes 0 or 1."},
      {"TLS=2", "TLS=2 is not allowed; TLS takes 0 or 1."},
      {"TLS=", "TLS= is not allowed; TLS takes 0 or 1."},
      {"Passivo=01", "Passivo=01 is not allowed; Passivo takes 0 or 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFileBytes(path, "[PARAMS]\r\n" + c.line + "\r\n");
    ProgramResult result = Cli({"getdata", "MYLIB", "CUSTOMERS"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Settings file \"" + path + "\": " + c.message + "\n");
  }
  // Not a byte of USER or PASS reached the host: it saw no connection at all.
  EXPECT_TRUE(host_.TranscriptLines().empty());
  EXPECT_FALSE(std::filesystem::exists(work_ + "MYLIB"));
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
  WriteFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS", "REC1  \nREC2\n");
  std::filesystem::permissions(server.Root() + "MYLIB", std::filesystem::perms::all);
  TempDir work;
  velmora::Run run;
  ConnectionProfile login{server.Address(), testing::Vsftpd::kUser, "unused"};
  DataTransferResult got = GetData(run, login, work.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(got.line_count, 2);
  EXPECT_EQ(ReadFileBytes(work.Path() + "MYLIB/CUSTOMERS.DATA"), "REC1  \r\nREC2\r\n");
  WriteFileBytes(work.Path() + "MYLIB/CUSTOMERS.DATA", "NEW1\r\nNEW2\r\nNEW3\r\n");
  SetData(run, login, work.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(ReadFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS"), "NEW1\nNEW2\nNEW3\n");
}

TEST(DataTransferAgainstVsftpd, PassiveMode) {
  testing::Vsftpd server;
  WriteFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS", "REC1\n");
  std::filesystem::permissions(server.Root() + "MYLIB", std::filesystem::perms::all);
  TempDir work;
  velmora::Run run;
  ConnectionProfile login{
      .host = server.Address(), .user = testing::Vsftpd::kUser, .passive = true};
  EXPECT_EQ(GetData(run, login, work.Path(), "MYLIB", "CUSTOMERS").line_count, 1);
  WriteFileBytes(work.Path() + "MYLIB/CUSTOMERS.DATA", "NEW1\r\n");
  SetData(run, login, work.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(ReadFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS"), "NEW1\n");
  const std::string log = server.Log();
  EXPECT_NE(log.find("\"EPSV\""), std::string::npos) << log;
  EXPECT_EQ(log.find("\"PORT"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"SITE"), std::string::npos) << log;
}

// A write that the system refuses half way (here the file size limit of the
// process, which holds for root too, as a full disk would): the message is
// today's, the old file keeps its bytes and no temporary file is left.
TEST_F(DataCommandTest, FailedWriteKeepsTheOldFile) {
  std::string records;
  for (int i = 0; i < 20000; ++i) records += "RECORD " + std::to_string(i) + "\n";
  WriteFileBytes(host_.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", records);
  WriteFileBytes(work_ + "MYLIB/CUSTOMERS.DATA", "older\r\n");
  // ulimit -f counts blocks of 512 bytes: 64 KiB.
  std::vector<std::string> args = {"-c",
                                   "trap '' XFSZ; ulimit -f 128; exec \"$0\" \"$@\"",
                                   VELMORA_CLI_PATH,
                                   "--host",
                                   host_.Address(),
                                   "--user",
                                   "devuser",
                                   "--work-dir",
                                   work_,
                                   "getdata",
                                   "MYLIB",
                                   "CUSTOMERS"};
  ProgramResult result = RunProgram("/bin/sh", args, {{"VELMORA_PASSWORD", "Secret1"}});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("\nStream write error.\n"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFileBytes(work_ + "MYLIB/CUSTOMERS.DATA"), "older\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_ + "MYLIB"), {}), 1);
}

// A NUL is a byte of its line like any other, both ways.
TEST(DataTransferAgainstVsftpd, NulBytesTravelBothWays) {
  testing::Vsftpd server;
  const std::string member = "A\0B  \n\0\0\nC\0\n"s;
  WriteFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS", member);
  std::filesystem::permissions(server.Root() + "MYLIB", std::filesystem::perms::all);
  TempDir work;
  velmora::Run run;
  ConnectionProfile login{server.Address(), testing::Vsftpd::kUser, "unused"};
  EXPECT_EQ(GetData(run, login, work.Path(), "MYLIB", "CUSTOMERS").line_count, 3);
  EXPECT_EQ(ReadFileBytes(work.Path() + "MYLIB/CUSTOMERS.DATA"), "A\0B  \r\n\0\0\r\nC\0\r\n"s);
  std::filesystem::remove(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS");
  EXPECT_EQ(SetData(run, login, work.Path(), "MYLIB", "CUSTOMERS").line_count, 3);
  EXPECT_EQ(ReadFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS"), member);
}

// Against the scripted peer: an upload's exact bytes, and downloads that
// break off after some of the member has been written.
class DataTransferPeer : public ::testing::Test {
 protected:
  DataTransferPeer() {
    WaitLimits limits;
    limits.after_abort = 500ms;
    connection_.Client().SetWaitLimits(limits);
  }

  ConnectionProfile Login(const ScriptedPeer& peer) const {
    return {peer.Address(), "DEVUSER", "SECRET"};
  }
  std::string Path() const { return work_.Path() + "MYLIB/CUSTOMERS.DATA"; }
  std::vector<std::string> NamesInLib() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_.Path() + "MYLIB")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  velmora::Run run_;
  TAS400Connection& connection_ = run_.Connection();
  TempDir work_;
};

// The login, and the layout of a file of one character field.
void LoginAndLayout(PeerSession& session) {
  session.Login();
  ServeLayout(session, "MYLIB", "CUSTOMERS", CharacterLayout("CUSTOMERS", 40));
}

// A CR that ends one network read and the LF that starts the next are one
// line end; the bytes written are those that Lines gives.
TEST_F(DataTransferPeer, GetDataJoinsACrLfSplitBetweenReads) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginAndLayout(session);
    BeginRetrieve(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS");
    DataLink data = session.OpenData();
    data.Send("A\0\r"s);
    std::this_thread::sleep_for(100ms);
    data.Send("\nB\n\rC");
    data.Close();
    session.Reply("250 File transfer completed successfully.");
    session.WaitForClose();
  });
  EXPECT_EQ(GetData(run_, Login(peer), work_.Path(), "MYLIB", "CUSTOMERS").line_count, 4);
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  Lines lines;
  lines.SetText("A\0\r\nB\n\rC"s);
  EXPECT_EQ(ReadFileBytes(Path()), lines.GetText());
  EXPECT_EQ(ReadFileBytes(Path()), "A\0\r\nB\r\n\r\nC\r\n"s);
}

struct BreakCase {
  const char* label;
  bool reset;                        // the data connection reset, else closed in order
  std::vector<std::string> replies;  // the completion replies after it
  std::string message;
};

class GetDataBroken : public DataTransferPeer, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(GetDataBroken, KeepsTheOldFileAndLeavesNoTemporary) {
  WriteFileBytes(Path(), "older\r\n");
  ScriptedPeer peer([](PeerSession& session) {
    LoginAndLayout(session);
    BeginRetrieve(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS");
    DataLink data = session.OpenData();
    data.Send(std::string(600000, 'x') + "\n");
    // The client has written part of the member by now.
    std::this_thread::sleep_for(100ms);
    if (GetParam().reset) {
      data.Reset();
    } else {
      data.Close();
    }
    for (const std::string& reply : GetParam().replies) session.Reply(reply);
    session.WaitForClose();
  });
  EXPECT_THROW_MSG(GetData(run_, Login(peer), work_.Path(), "MYLIB", "CUSTOMERS"), Error,
                   GetParam().message);
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(ReadFileBytes(Path()), "older\r\n");
  EXPECT_EQ(NamesInLib(), std::vector<std::string>{"CUSTOMERS.DATA"});
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, GetDataBroken,
    ::testing::Values(BreakCase{"Reset",
                                true,
                                {"426 Connection closed; transfer aborted."},
                                "Socket Error # 10054\r\nConnection reset by peer."},
                      BreakCase{
                          "Aborted",
                          false,
                          {"426 Connection closed; transfer aborted.", "226 Abort successful."},
                          "Connection closed; transfer aborted.\r\n"}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.label); });

// The window's cancel will come as an exception from inside the transfer; the
// progress callback is such a place.
TEST_F(DataTransferPeer, AnExceptionFromProgressKeepsTheOldFile) {
  WriteFileBytes(Path(), "older\r\n");
  ScriptedPeer peer([](PeerSession& session) {
    LoginAndLayout(session);
    BeginRetrieve(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS");
    DataLink data = session.OpenData();
    data.Send("REC1\n");
    std::this_thread::sleep_for(TransferProgress::kInterval + 100ms);
    try {
      data.Send(std::string(600000, 'y'));
    } catch (const std::exception&) {
      // The client may close its end while this is still under way.
    }
    data.Close();
    session.Reply("250 File transfer completed successfully.");
    session.WaitForClose();
  });
  auto cancel = [](const Progress& event) {
    if (event.bytes > 0) throw Error("Cancelled.");
  };
  EXPECT_THROW_MSG(GetData(run_, Login(peer), work_.Path(), "MYLIB", "CUSTOMERS", cancel), Error,
                   "Cancelled.");
  connection_.Disconnect();
  peer.Finish();
  EXPECT_EQ(ReadFileBytes(Path()), "older\r\n");
  EXPECT_EQ(NamesInLib(), std::vector<std::string>{"CUSTOMERS.DATA"});
}

// The host breaks an upload off after 64 KiB, with a reset of the data
// connection and its reply: the message gives the host's words and says what
// the user is left with, and the local file keeps every byte.
TEST_F(DataTransferPeer, UploadResetByTheHostGivesItsWordsAndKeepsTheFile) {
  std::string text;
  while (text.size() < (std::size_t{16} << 20))
    text += "RECORD " + std::to_string(text.size()) + "\r\n";
  WriteFileBytes(Path(), text);
  ScriptedPeer peer([](PeerSession& session) {
    LoginAndLayout(session);
    BeginUpload(session, "STOR MYLIB/CUSTOMERS.CUSTOMERS");
    DataLink data = session.OpenData();
    data.Receive(64 * 1024);
    data.Reset();
    session.Reply("426 Connection closed; transfer aborted.");
    session.WaitForClose();
  });
  EXPECT_THROW_MSG(SetData(run_, Login(peer), work_.Path(), "MYLIB", "CUSTOMERS"), SocketError,
                   "Socket Error # 10054\r\nConnection reset by peer.\r\nThe host said: Connection "
                   "closed; transfer aborted.\r\nThe member on the host may now be incomplete; the "
                   "local file is unchanged.");
  EXPECT_TRUE(connection_.Connected());
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(ReadFileBytes(Path()), text);
}

// SetData reads the file a piece at a time and sends what Lines.LoadFromFile
// and PutMember would: CR LF after every line, the last one included, NULs
// kept.
TEST_F(DataTransferPeer, SetDataSendsWhatLinesWouldSend) {
  std::string text = "REC1\nREC2\r\n\0X\r\r"s;
  for (int i = 0; i < 30000; ++i) text += "RECORD " + std::to_string(i) + "\r";
  text += "LAST WITHOUT LINE END";
  WriteFileBytes(Path(), text);
  ScriptedPeer peer([](PeerSession& session) {
    LoginAndLayout(session);
    TakeUpload(session, "STOR MYLIB/CUSTOMERS.CUSTOMERS");
    session.WaitForClose();
  });
  std::vector<Progress> events;
  DataTransferResult result = SetData(run_, Login(peer), work_.Path(), "MYLIB", "CUSTOMERS",
                                      [&](const Progress& event) { events.push_back(event); });
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  Lines lines;
  lines.LoadFromFile(Path());
  EXPECT_EQ(peer.ReceivedData(), lines.GetText());
  EXPECT_TRUE(peer.ReceivedData().ends_with("29999\r\nLAST WITHOUT LINE END\r\n"));
  EXPECT_EQ(result.line_count, lines.Count());
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[1], (Progress{ProgressStep::kReadingLayout, "MYLIB/CUSTOMERS"}));
  EXPECT_EQ(events[2], (Progress{ProgressStep::kSending, "MYLIB/CUSTOMERS.CUSTOMERS"}));
}

}  // namespace
}  // namespace velmora

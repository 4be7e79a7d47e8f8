// velmora-cli getfiles end to end against the substitute host: source types
// as extensions, .TEXT files, lower-case names and the member list on
// standard input, a missing member stopping the list, a second run over the
// first, *ALL, blank lines, an English-language host, and a path-escaping
// name refused; and against a scripted host whose member report cannot be
// had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/source_file_seed.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::AfterLogin;
using testing::Crlf;
using testing::FilesUnder;
using testing::HostSim;
using testing::HostSimOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SeedMembers;
using testing::TempDir;
using Strings = std::vector<std::string>;

class GetFilesCommand : public ::testing::Test {
 protected:
  explicit GetFilesCommand(const std::string& language = "")
      : host_(HostSimOptions{.users = {"DEVUSER:Secret1"}, .language = language}) {
    testing::SeedSourceFile(host_.Root(), SeedMembers());
  }

  ProgramResult Cli(const Strings& members, const std::string& input = "") {
    Strings args = {"--host",     host_.Address(), "--user", "DEVUSER",  "--work-dir",
                    work_.Path(), "getfiles",      "DEVLIB", "QRPGLESRC"};
    args.insert(args.end(), members.begin(), members.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}}, input);
  }

  std::string Local(const std::string& name) const {
    return work_.Read("DEVLIB/QRPGLESRC/" + name);
  }

  Strings Retrieved() const {
    Strings retrieved;
    for (const std::string& line : host_.TranscriptLines()) {
      if (line.starts_with("RETR ")) retrieved.push_back(line);
    }
    return retrieved;
  }

  HostSim host_;
  TempDir work_;
};

TEST_F(GetFilesCommand, WritesSourceTypesAsExtensionsAndDescriptionsInTextFiles) {
  ProgramResult result = Cli({"ORD001", "CUSTBAL", "DATEUTIL", "NOTES"});
  ASSERT_EQ(result.exit_code, 0) << result.err;

  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/CUSTBAL.SQLRPGLE", "DEVLIB/QRPGLESRC/CUSTBAL.TEXT",
                     "DEVLIB/QRPGLESRC/DATEUTIL.RPGLE", "DEVLIB/QRPGLESRC/DATEUTIL.TEXT",
                     "DEVLIB/QRPGLESRC/NOTES", "DEVLIB/QRPGLESRC/NOTES.TEXT",
                     "DEVLIB/QRPGLESRC/ORD001.RPGLE", "DEVLIB/QRPGLESRC/ORD001.TEXT"}));
  const std::vector<testing::SeedMember> members = SeedMembers();
  EXPECT_EQ(Local("ORD001.RPGLE"), Crlf(members[0].records));
  EXPECT_EQ(Local("ORD001.TEXT"), "Order entry\r\n");
  EXPECT_EQ(Local("CUSTBAL.SQLRPGLE"), Crlf(members[1].records));
  EXPECT_EQ(Local("CUSTBAL.TEXT"), "Customer's balance report\r\n");
  // The host prints the description line of DATEUTIL with no value.
  EXPECT_EQ(Local("DATEUTIL.TEXT"), "\r\n");
  EXPECT_EQ(Local("NOTES"), Crlf(members[3].records));
  EXPECT_EQ(Local("NOTES.TEXT"), "Appunti di sviluppo: citt\xE0\r\n");

  Strings dialogue = AfterLogin(host_.TranscriptLines());
  ASSERT_GE(dialogue.size(), 6u);
  EXPECT_EQ(Strings(dialogue.begin(), dialogue.begin() + 6),
            (Strings{"RCMD DSPFD FILE(DEVLIB/QRPGLESRC) TYPE(*MBR) OUTPUT(*PRINT)",
                     "RCMD DLTF FILE(QTEMP/FILE1)",
                     "RCMD CRTPF FILE(QTEMP/FILE1) RCDLEN(170) SIZE(1000000 10000)",
                     "RCMD CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB(DEVUSER/QPRTJOB) "
                     "SPLNBR(*LAST)",
                     "RCMD DLTSPLF FILE(QPDSPFD) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)", "TYPE A"}));
  for (const char* line : {"Fetching ORD001 (1/4)...\n", "Fetching NOTES (4/4)...\n"}) {
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
  }
  EXPECT_NE(result.err.find("GetFiles DEVLIB/QRPGLESRC -> " + work_.Path() +
                            "DEVLIB/QRPGLESRC/ (4 members, 8 files)\n"),
            std::string::npos)
      << result.err;
}

// Members whose files would meet: the warnings name both members and the
// file, and the summary counts the files on disk.
TEST_F(GetFilesCommand, CollidingMembersAreWarnedOfAndTheSummaryCountsWhatWasWritten) {
  testing::SeedSourceFile(host_.Root(), {{"M1", "TEXT", "Uno", "source of M1\n"},
                                         {"A", "B", "", "source of A\n"},
                                         {"A.B", "", "", "source of A.B\n"}});
  ProgramResult result = Cli({"M1", "A", "A.B"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(FilesUnder(work_.Path()), (Strings{"DEVLIB/QRPGLESRC/A.B", "DEVLIB/QRPGLESRC/A.TEXT",
                                               "DEVLIB/QRPGLESRC/M1.TEXT"}));
  EXPECT_EQ(Local("M1.TEXT"), "source of M1\r\n");
  EXPECT_EQ(Local("A.B"), "source of A\r\n");
  for (const std::string line :
       {"Warning: description of M1 not written: M1.TEXT holds its source, of type TEXT\n",
        "Warning: A.B not fetched: its file A.B would replace the file of A written by this run\n",
        "(2 members, 3 files, 1 skipped)\n"}) {
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
  }
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.M1",
                                  "RETR DEVLIB/QRPGLESRC.A"}));
}

TEST_F(GetFilesCommand, TakesLowerCaseNamesFromStandardInputAndKeepsThemAsTyped) {
  ProgramResult result = Cli({}, "ord001\r\n  custbal \n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/custbal.SQLRPGLE", "DEVLIB/QRPGLESRC/custbal.TEXT",
                     "DEVLIB/QRPGLESRC/ord001.RPGLE", "DEVLIB/QRPGLESRC/ord001.TEXT"}));
  EXPECT_EQ(Local("custbal.TEXT"), "Customer's balance report\r\n");
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ord001",
                                  "RETR DEVLIB/QRPGLESRC.custbal"}));
}

TEST_F(GetFilesCommand, AMissingMemberStopsTheListAfterTheMembersBeforeIt) {
  ProgramResult result = Cli({"ORD001", "NOSUCH", "CUSTBAL"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Specified member NOSUCH not found in file QRPGLESRC in library "
                            "DEVLIB.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/ORD001.RPGLE", "DEVLIB/QRPGLESRC/ORD001.TEXT"}));
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ORD001",
                                  "RETR DEVLIB/QRPGLESRC.NOSUCH"}));
}

TEST_F(GetFilesCommand, ASecondRunOverwritesTheFilesOfTheFirst) {
  ASSERT_EQ(Cli({"ORD001", "CUSTBAL"}).exit_code, 0);
  std::vector<testing::SeedMember> members = SeedMembers();
  members[0].records = "     C                   RETURN\n";
  members[1].text = "Saldi";
  testing::SeedSourceFile(host_.Root(), members);
  ProgramResult result = Cli({"ORD001", "CUSTBAL"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Local("ORD001.RPGLE"), "     C                   RETURN\r\n");
  EXPECT_EQ(Local("CUSTBAL.TEXT"), "Saldi\r\n");
  EXPECT_EQ(FilesUnder(work_.Path()).size(), 4u);
}

TEST_F(GetFilesCommand, RefusesAPathEscapingNameWithNothingWritten) {
  ProgramResult result = Cli({"../ESCAPE", "ORD001"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Member name \"../ESCAPE\" refused: a local file name cannot hold a "
                            "path separator.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(FilesUnder(work_.Path()), Strings{});
  EXPECT_EQ(Retrieved(), Strings{"RETR QTEMP/FILE1.FILE1"});
}

TEST_F(GetFilesCommand, AllFetchesEveryMemberTheReportLists) {
  ProgramResult result = Cli({"*ALL"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.CUSTBAL",
                                  "RETR DEVLIB/QRPGLESRC.DATEUTIL", "RETR DEVLIB/QRPGLESRC.NOTES",
                                  "RETR DEVLIB/QRPGLESRC.ORD001"}));
  EXPECT_EQ(FilesUnder(work_.Path()).size(), 8u);
  EXPECT_EQ(Local("NOTES"), Crlf(SeedMembers()[3].records));
  EXPECT_NE(result.err.find("(4 members, 8 files)\n"), std::string::npos) << result.err;
}

TEST_F(GetFilesCommand, AllInAFileWithoutMembersFailsWithAClearMessage) {
  testing::WriteFileBytes(host_.Root() + "DEVLIB/QEMPTY/file.json",
                          R"({"type": "*SRC", "rcdlen": 112})");
  ProgramResult result = RunProgram(VELMORA_CLI_PATH,
                                    {"--host", host_.Address(), "--user", "DEVUSER", "--work-dir",
                                     work_.Path(), "getfiles", "DEVLIB", "QEMPTY", "*all"},
                                    {{"VELMORA_PASSWORD", "Secret1"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("No members to fetch for *ALL: the member report of DEVLIB/QEMPTY "
                            "lists none.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Retrieved(), Strings{"RETR QTEMP/FILE1.FILE1"});
}

// Blank lines on standard input name no member.
TEST_F(GetFilesCommand, SkipsBlankLinesOfStandardInput) {
  ProgramResult result = Cli({}, "\nORD001\n  \n\nCUSTBAL\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ORD001",
                                  "RETR DEVLIB/QRPGLESRC.CUSTBAL"}));
}

// A host whose report cannot be had (here the printing left no spooled file
// to copy): the members still come, without types and descriptions, the
// host's words are on standard error, and the exit status is 0.
TEST(GetFilesCommandReport, UnavailableGivesAWarningAndTheMembers) {
  testing::ScriptedPeer peer([](testing::PeerSession& session) {
    session.Login();
    testing::ReportCommandsWithTheCopyRefused(session, "DEVLIB/QRPGLESRC");
    session.ExpectType("TYPE A");
    testing::SendMember(session, "RETR QTEMP/FILE1.FILE1", "");
    testing::SendMember(session, "RETR DEVLIB/QRPGLESRC.ORD001", "A\r\n");
    session.WaitForClose();
  });
  TempDir work;
  ProgramResult result = RunProgram(VELMORA_CLI_PATH,
                                    {"--host", peer.Address(), "--user", "DEVUSER", "--work-dir",
                                     work.Path(), "getfiles", "DEVLIB", "QRPGLESRC", "ORD001"},
                                    {{"VELMORA_PASSWORD", "Secret1"}});
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("Reading the member descriptions of DEVLIB/QRPGLESRC...\n"
                            "Warning: member descriptions not available: Error occurred on "
                            "command CPYSPLF. CPF3309: No files named QPDSPFD are \\x1b[2Jactive."
                            "\nFetching ORD001 (1/1)...\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(FilesUnder(work.Path()), Strings{"DEVLIB/QRPGLESRC/ORD001"});
  EXPECT_EQ(work.Read("DEVLIB/QRPGLESRC/ORD001"), "A\r\n");
}

class GetFilesCommandEnglishHost : public GetFilesCommand {
 protected:
  GetFilesCommandEnglishHost() : GetFilesCommand("en") {}
};

TEST_F(GetFilesCommandEnglishHost, GivesTheSameTypesAndDescriptionsAsAnItalianHost) {
  ProgramResult result = Cli({"ORD001", "CUSTBAL"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/CUSTBAL.SQLRPGLE", "DEVLIB/QRPGLESRC/CUSTBAL.TEXT",
                     "DEVLIB/QRPGLESRC/ORD001.RPGLE", "DEVLIB/QRPGLESRC/ORD001.TEXT"}));
  EXPECT_EQ(Local("ORD001.RPGLE"), Crlf(SeedMembers()[0].records));
  EXPECT_EQ(Local("ORD001.TEXT"), "Order entry\r\n");
  EXPECT_EQ(Local("CUSTBAL.TEXT"), "Customer's balance report\r\n");
}

}  // namespace
}  // namespace velmora

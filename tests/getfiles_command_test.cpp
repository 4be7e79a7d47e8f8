// velmora-cli getfiles end to end against the substitute host: source types
// as extensions, .TEXT files, lower-case names and the member list on
// standard input, a missing member stopping the list, a second run over the
// first, *ALL, blank lines, an English-language host, a path-escaping name
// refused, and source dates through getfiles and putfiles (option, setting,
// a host without RUNSQL); and against a scripted host whose member report
// cannot be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/source_stamp.h"
#include "tests/source_file_seed.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "text/local_file.h"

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

// Runs the command-line program against a simulated host, seeded in the constructor with the
// standard members, and keeps the host and a temporary work directory for each test.
class GetFilesCommand : public ::testing::Test {
 protected:
  // An empty language gives the host's default language; the English-host fixture below passes
  // "en" to get the same members in another language.
  explicit GetFilesCommand(const std::string& language = "")
      : host_(HostSimOptions{.users = {"DEVUSER:Secret1"}, .language = language}) {
    testing::SeedSourceFile(host_.Root(), SeedMembers());
  }

  // The global options go before the getfiles verb, and any extra options come after the login
  // options, so each call reads "--host … --work-dir … [options] getfiles DEVLIB QRPGLESRC
  // members…". The password goes in through the environment, and input becomes the program's
  // standard input.
  ProgramResult Cli(const Strings& members, const std::string& input = "",
                    const Strings& options = {}) {
    // work_.Path() ends in a separator, since the tests append relative paths to it directly.
    Strings args = {"--host", host_.Address(), "--user", "DEVUSER", "--work-dir", work_.Path()};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"getfiles", "DEVLIB", "QRPGLESRC"});
    args.insert(args.end(), members.begin(), members.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}}, input);
  }

  // Reads a fetched file by its name inside the local folder of DEVLIB/QRPGLESRC, which getfiles
  // makes under the work directory.
  std::string Local(const std::string& name) const {
    return work_.Read("DEVLIB/QRPGLESRC/" + name);
  }

  // Only the RETR lines of the host transcript. The first is always the member report copied into
  // QTEMP/FILE1, and each later one is a member asked for, in the order asked.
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

// Each member becomes a source file whose extension is its type (NOTES has none, so no extension)
// plus a .TEXT file holding its description, both with CRLF line ends.
TEST_F(GetFilesCommand, WritesSourceTypesAsExtensionsAndDescriptionsInTextFiles) {
  ProgramResult result = Cli({"ORD001", "CUSTBAL", "DATEUTIL", "NOTES"});
  ASSERT_EQ(result.exit_code, 0) << result.err;

  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/CUSTBAL.SQLRPGLE", "DEVLIB/QRPGLESRC/CUSTBAL.TEXT",
                     "DEVLIB/QRPGLESRC/DATEUTIL.RPGLE", "DEVLIB/QRPGLESRC/DATEUTIL.TEXT",
                     "DEVLIB/QRPGLESRC/NOTES", "DEVLIB/QRPGLESRC/NOTES.TEXT",
                     "DEVLIB/QRPGLESRC/ORD001.RPGLE", "DEVLIB/QRPGLESRC/ORD001.TEXT"}));
  const std::vector<testing::SeedMember> members = SeedMembers();
  // Index 0 of SeedMembers is ORD001, index 1 CUSTBAL and index 3 NOTES, matching the order of the
  // seed.
  EXPECT_EQ(Local("ORD001.RPGLE"), Crlf(members[0].records));
  EXPECT_EQ(Local("ORD001.TEXT"), "Order entry\r\n");
  EXPECT_EQ(Local("CUSTBAL.SQLRPGLE"), Crlf(members[1].records));
  EXPECT_EQ(Local("CUSTBAL.TEXT"), "Customer's balance report\r\n");
  // The host prints the description line of DATEUTIL with no value.
  EXPECT_EQ(Local("DATEUTIL.TEXT"), "\r\n");
  EXPECT_EQ(Local("NOTES"), Crlf(members[3].records));
  EXPECT_EQ(Local("NOTES.TEXT"), "Appunti di sviluppo: citt\xE0\r\n");

  // The report is made before any member is fetched: DSPFD prints it, QTEMP/FILE1 is recreated
  // with room for its lines, CPYSPLF copies the last spooled file into it and DLTSPLF removes that
  // spooled file. Only then does the transfer switch to ASCII.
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
  // The summary counts members and files separately, here two files per member.
  EXPECT_NE(result.err.find("GetFiles DEVLIB/QRPGLESRC -> " + work_.Path() +
                            "DEVLIB/QRPGLESRC/ (4 members, 8 files)\n"),
            std::string::npos)
      << result.err;
}

// Members whose files would meet: the warnings name both members and the
// file, and the summary counts the files on disk.
TEST_F(GetFilesCommand, CollidingMembersAreWarnedOfAndTheSummaryCountsWhatWasWritten) {
  // M1's type TEXT gives a source file named like a description file. A's type B gives the file
  // name A.B, the same name as member A.B, which has no type.
  testing::SeedSourceFile(host_.Root(), {{"M1", "TEXT", "Uno", "source of M1\n"},
                                         {"A", "B", "", "source of A\n"},
                                         {"A.B", "", "", "source of A.B\n"}});
  ProgramResult result = Cli({"M1", "A", "A.B"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // A.TEXT is still written for A's empty description, while M1.TEXT holds M1's source and no
  // description.
  EXPECT_EQ(FilesUnder(work_.Path()), (Strings{"DEVLIB/QRPGLESRC/A.B", "DEVLIB/QRPGLESRC/A.TEXT",
                                               "DEVLIB/QRPGLESRC/M1.TEXT"}));
  EXPECT_EQ(Local("M1.TEXT"), "source of M1\r\n");
  EXPECT_EQ(Local("A.B"), "source of A\r\n");
  // Two members written and one skipped. The skipped member is the later of the colliding pair, so
  // the first one's file is kept.
  for (const std::string line :
       {"Warning: description of M1 not written: M1.TEXT holds its source, of type TEXT\n",
        "Warning: A.B not fetched: its file A.B would replace the file of A written by this run\n",
        "(2 members, 3 files, 1 skipped)\n"}) {
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
  }
  // A.B never appears in the RETR lines: the collision is found from the report before its fetch,
  // so it is never asked of the host.
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.M1",
                                  "RETR DEVLIB/QRPGLESRC.A"}));
}

TEST_F(GetFilesCommand, TakesLowerCaseNamesFromStandardInputAndKeepsThemAsTyped) {
  // One line ends in CRLF and the other is padded with spaces. Both are trimmed to the bare name.
  ProgramResult result = Cli({}, "ord001\r\n  custbal \n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Names keep their lower case in the local names while the extension keeps the report's
  // upper-case type. The description for custbal is still found, so matching against the report
  // ignores case.
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/custbal.SQLRPGLE", "DEVLIB/QRPGLESRC/custbal.TEXT",
                     "DEVLIB/QRPGLESRC/ord001.RPGLE", "DEVLIB/QRPGLESRC/ord001.TEXT"}));
  EXPECT_EQ(Local("custbal.TEXT"), "Customer's balance report\r\n");
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ord001",
                                  "RETR DEVLIB/QRPGLESRC.custbal"}));
}

// Members are fetched in list order and the first failure ends the run with status 1. ORD001's
// files stay on disk and CUSTBAL is never asked for.
TEST_F(GetFilesCommand, AMissingMemberStopsTheListAfterTheMembersBeforeIt) {
  ProgramResult result = Cli({"ORD001", "NOSUCH", "CUSTBAL"});
  EXPECT_EQ(result.exit_code, 1);
  // The host's own message for the failed RETR is passed on to standard error.
  EXPECT_NE(result.err.find("Specified member NOSUCH not found in file QRPGLESRC in library "
                            "DEVLIB.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/ORD001.RPGLE", "DEVLIB/QRPGLESRC/ORD001.TEXT"}));
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ORD001",
                                  "RETR DEVLIB/QRPGLESRC.NOSUCH"}));
}

// Reseeding the host changes ORD001's records and CUSTBAL's description between the two runs.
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
  // Still four files: the second run replaced the first run's files and wrote no new names.
  EXPECT_EQ(FilesUnder(work_.Path()).size(), 4u);
}

// The refused name stops the whole list, even ORD001 after it. It is checked after the report is
// read, as the one RETR shows, and before any member is fetched.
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

// *ALL expands to the members in the report's order, which here differs from the seed order.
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
  // A file.json with no members beside it gives the simulated host a source file DEVLIB/QEMPTY
  // that has no members.
  testing::WriteFileBytes(host_.Root() + "DEVLIB/QEMPTY/file.json",
                          R"({"type": "*SRC", "rcdlen": 112})");
  // "*all" is given in lower case and is still taken as *ALL.
  ProgramResult result = RunProgram(VELMORA_CLI_PATH,
                                    {"--host", host_.Address(), "--user", "DEVUSER", "--work-dir",
                                     work_.Path(), "getfiles", "DEVLIB", "QEMPTY", "*all"},
                                    {{"VELMORA_PASSWORD", "Secret1"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("No members to fetch for *ALL: the member report of DEVLIB/QEMPTY "
                            "lists none.\n"),
            std::string::npos)
      << result.err;
  // The report is still read, since *ALL needs its list, but no member is asked for.
  EXPECT_EQ(Retrieved(), Strings{"RETR QTEMP/FILE1.FILE1"});
}

// Blank lines on standard input name no member.
TEST_F(GetFilesCommand, SkipsBlankLinesOfStandardInput) {
  // Empty lines and a line of only spaces are both skipped, leaving two names.
  ProgramResult result = Cli({}, "\nORD001\n  \n\nCUSTBAL\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ORD001",
                                  "RETR DEVLIB/QRPGLESRC.CUSTBAL"}));
}

// A host whose report cannot be had (here the printing left no spooled file
// to copy): the members still come, without types and descriptions, the
// host's words are on standard error, and the exit status is 0.
TEST(GetFilesCommandReport, UnavailableGivesAWarningAndTheMembers) {
  // The scripted host answers login and the report commands, refuses the spooled-file copy, sends
  // an empty report file, then sends ORD001.
  testing::ScriptedPeer peer([](testing::PeerSession& session) {
    session.Login();
    testing::ReportCommandsWithTheCopyRefused(session, "DEVLIB/QRPGLESRC");
    session.ExpectType("TYPE A");
    // The report file is still fetched, and comes back empty.
    testing::SendMember(session, "RETR QTEMP/FILE1.FILE1", "");
    testing::SendMember(session, "RETR DEVLIB/QRPGLESRC.ORD001", "A\r\n");
    session.WaitForClose();
  });
  TempDir work;
  ProgramResult result = RunProgram(VELMORA_CLI_PATH,
                                    {"--host", peer.Address(), "--user", "DEVUSER", "--work-dir",
                                     work.Path(), "getfiles", "DEVLIB", "QRPGLESRC", "ORD001"},
                                    {{"VELMORA_PASSWORD", "Secret1"}});
  // Checks that the peer saw every scripted step in order.
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The host's error text is passed on with its control byte written in backslash form instead of
  // as the raw byte.
  EXPECT_NE(result.err.find("Reading the member descriptions of DEVLIB/QRPGLESRC...\n"
                            "Warning: member descriptions not available: Error occurred on "
                            "command CPYSPLF. CPF3309: No files named QPDSPFD are \\x1b[2Jactive."
                            "\nFetching ORD001 (1/1)...\n"),
            std::string::npos)
      << result.err;
  // With no types, the file has no extension, and with no descriptions no .TEXT file is written.
  EXPECT_EQ(FilesUnder(work.Path()), Strings{"DEVLIB/QRPGLESRC/ORD001"});
  EXPECT_EQ(work.Read("DEVLIB/QRPGLESRC/ORD001"), "A\r\n");
}

TEST_F(GetFilesCommand, SourceDatesGoIntoCompanionsAsTheOptionOrTheSettingSays) {
  // Gives ORD001's two records their stamps on the host: six digits of sequence followed by six of
  // date, as the substr(6) in the round-trip test below takes the date part.
  testing::SeedStamps(host_.Root(), "ORD001", {"000100190502", "000150000000"});
  // --no-source-dates over DateSorgente=1: the plain dialogue.
  work_.Write("Velmora.ini", "[PARAMS]\r\nDateSorgente=1\r\n");
  // The command-line option wins over the setting, so no dates folder is made.
  ProgramResult plain = Cli({"ORD001"}, "", {"--no-source-dates"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_FALSE(work_.Exists("DEVLIB/QRPGLESRC/.velmora/dates"));
  // With no option, DateSorgente=1 turns dates on, and the companion holds each record preceded by
  // its twelve-digit stamp.
  ProgramResult dated = Cli({"ORD001"});
  ASSERT_EQ(dated.exit_code, 0) << dated.err;
  EXPECT_EQ(Local(".velmora/dates/ORD001.RPGLE"),
            "000100190502     H DFTACTGRP(*NO)\r\n"
            "000150000000     C                   EVAL      *INLR = *ON\r\n");
  // Three files: the source, the .TEXT and the dates companion.
  EXPECT_NE(dated.err.find("(1 members, 3 files)"), std::string::npos) << dated.err;
  // --source-dates without the key: the companion is written again.
  std::filesystem::remove_all(work_.Path() + "DEVLIB/QRPGLESRC/.velmora/dates");
  // A settings file with no DateSorgente key, so only the option asks for dates here.
  work_.Write("Velmora.ini", "[PARAMS]\r\n");
  ProgramResult option = Cli({"ORD001"}, "", {"--source-dates"});
  ASSERT_EQ(option.exit_code, 0) << option.err;
  EXPECT_EQ(Local(".velmora/dates/ORD001.RPGLE").substr(0, 12), "000100190502");
}

// getfiles, edits, putfiles: on the host the unchanged lines keep their
// numbers and dates, and standard error tells of the damaged companion line
// and of the member numbered anew.
TEST_F(GetFilesCommand, SourceDatesMakeTheRoundTripThroughGetfilesAndPutfiles) {
  // EDITME and TIGHT are added to the standard members. TIGHT's two sequence numbers, 0001.00 and
  // 0001.01, leave no number between them.
  std::vector<testing::SeedMember> members = SeedMembers();
  members.push_back({"EDITME", "RPGLE", "", "one\ntwo\nthree\n"});
  members.push_back({"TIGHT", "RPGLE", "", "a\nb\n"});
  testing::SeedSourceFile(host_.Root(), members);
  testing::SeedStamps(host_.Root(), "EDITME", {"000100190502", "000200200101", "000300211117"});
  testing::SeedStamps(host_.Root(), "TIGHT", {"000100190502", "000101211117"});
  ProgramResult fetched = Cli({"EDITME", "TIGHT"}, "", {"--source-dates"});
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  EXPECT_EQ(Local("EDITME.RPGLE"), "one\r\ntwo\r\nthree\r\n");

  // The second line of EDITME is changed, and its companion's third line loses its stamp, so that
  // line's date cannot be read.
  work_.Write("DEVLIB/QRPGLESRC/EDITME.RPGLE", "one\r\nTWO\r\nthree\r\n");
  work_.Write("DEVLIB/QRPGLESRC/.velmora/dates/EDITME.RPGLE",
              "000100190502one\r\n000200200101two\r\nGARBLED three\r\n");
  // A line inserted between TIGHT's two records has no sequence number free between 0001.00 and
  // 0001.01.
  work_.Write("DEVLIB/QRPGLESRC/TIGHT.RPGLE", "a\r\nbetween\r\nb\r\n");
  const std::string folder = work_.Path() + "DEVLIB/QRPGLESRC/";
  ProgramResult sent = RunProgram(
      VELMORA_CLI_PATH,
      {"--host", host_.Address(), "--user", "DEVUSER", "--work-dir", work_.Path(), "--source-dates",
       "putfiles", "DEVLIB", "QRPGLESRC", folder + "EDITME.RPGLE", folder + "TIGHT.RPGLE"},
      {{"VELMORA_PASSWORD", "Secret1"}});
  ASSERT_EQ(sent.exit_code, 0) << sent.err;
  // The whole standard error is compared, so the order of the progress lines and the two warnings
  // is fixed.
  EXPECT_EQ(sent.err,
            "Connecting to " + host_.Address() +
                "...\nReading the member descriptions of DEVLIB/QRPGLESRC...\n"
                "Sending EDITME.RPGLE (1/2)...\n"
                "Warning: 1 line of the source dates of EDITME.RPGLE could not be read; it is "
                "dated today\n"
                "Sending TIGHT.RPGLE (2/2)...\n"
                "Warning: TIGHT.RPGLE: no room between its sequence numbers, the member is "
                "numbered anew from 1.00 with its dates\n"
                "PutFiles -> DEVLIB/QRPGLESRC (2 members)\n");
  // Today's date in stamp form: a stamp with sequence 0 and today's date, taking only its last six
  // characters, the date part.
  const std::string today = StampText({0, TodayDate()}).substr(6);
  // The unchanged first line keeps 0001.00 and its date. The changed line and the line with the
  // unreadable stamp both take today's date and the next numbers, 0001.01 and 0001.02.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "EDITME"),
            (Strings{"000100190502", "000101" + today, "000102" + today}));
  // TIGHT is renumbered 1.00, 2.00, 3.00. The old lines keep their dates and the inserted line is
  // dated today.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "TIGHT"),
            (Strings{"000100190502", "000200" + today, "000300211117"}));
  // The local companion is rewritten to match what was sent.
  EXPECT_EQ(Local(".velmora/dates/TIGHT.RPGLE"),
            "000100190502a\r\n000200" + today + "between\r\n000300211117b\r\n");
}

// A DateSorgente the key does not allow stops the command before it connects.
TEST_F(GetFilesCommand, ADateSorgenteOtherThanZeroOrOneIsRefusedBeforeConnecting) {
  // Any value but 0 or 1 is rejected; here the value is a word.
  work_.Write("Velmora.ini", "[PARAMS]\r\nDateSorgente=si\r\n");
  ProgramResult result = Cli({"ORD001"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Settings file \"" + work_.Path() +
                            "Velmora.ini\": DateSorgente=si is not allowed; DateSorgente takes 0 "
                            "or 1.\n");
  // An empty transcript shows that no connection was made.
  EXPECT_EQ(host_.TranscriptLines(), Strings{});
}

class GetFilesCommandWithoutRunsql : public ::testing::Test {
 protected:
  // A host that fails RUNSQL, which getfiles needs to read source dates.
  HostSim host_{HostSimOptions{.users = {"DEVUSER:Secret1"}, .no_runsql = true}};
  TempDir work_;
};

TEST_F(GetFilesCommandWithoutRunsql, WarnsOnceAndPutFilesFailsSendingNothing) {
  testing::SeedSourceFile(host_.Root(), SeedMembers());
  const Strings login = {"--host",     host_.Address(), "--user",        "DEVUSER",
                         "--work-dir", work_.Path(),    "--source-dates"};
  Strings get = login;
  get.insert(get.end(), {"getfiles", "DEVLIB", "QRPGLESRC", "ORD001", "CUSTBAL"});
  ProgramResult fetched = RunProgram(VELMORA_CLI_PATH, get, {{"VELMORA_PASSWORD", "Secret1"}});
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  const std::string warning =
      "Warning: source dates could not be read, the members are saved without them: the host did "
      "not run RUNSQL: Error occurred on command RUNSQL";
  // The warning appears once for the run, not once per member. A second search starting past the
  // first finding must fail.
  const std::size_t first = fetched.err.find(warning);
  EXPECT_NE(first, std::string::npos) << fetched.err;
  EXPECT_EQ(fetched.err.find(warning, first + 1), std::string::npos) << fetched.err;
  // The members are saved, but without a dates companion.
  EXPECT_FALSE(work_.Exists("DEVLIB/QRPGLESRC/.velmora/dates"));

  Strings put = login;
  put.insert(put.end(),
             {"putfiles", "DEVLIB", "QRPGLESRC", work_.Path() + "DEVLIB/QRPGLESRC/ORD001.RPGLE"});
  ProgramResult sent = RunProgram(VELMORA_CLI_PATH, put, {{"VELMORA_PASSWORD", "Secret1"}});
  EXPECT_EQ(sent.exit_code, 1);
  // putfiles stops at the first file when dates are asked for but cannot be kept, and the message
  // points to --no-source-dates.
  EXPECT_NE(sent.err.find("0 of 1 files sent, stopped at ORD001.RPGLE\nORD001.RPGLE was not sent: "
                          "its source dates cannot be kept"),
            std::string::npos)
      << sent.err;
  EXPECT_NE(sent.err.find("--no-source-dates for velmora-cli)."), std::string::npos) << sent.err;
  // No STOR in the transcript shows that nothing reached the host.
  for (const std::string& line : host_.TranscriptLines()) {
    EXPECT_FALSE(line.starts_with("STOR ")) << line;
  }
}

class GetFilesCommandEnglishHost : public GetFilesCommand {
 protected:
  // Same seed and same user as the base fixture; only the host language differs.
  GetFilesCommandEnglishHost() : GetFilesCommand("en") {}
};

TEST_F(GetFilesCommandEnglishHost, GivesTheSameTypesAndDescriptionsAsAnItalianHost) {
  // The expected files and texts are the same as in the first test, so types and descriptions are
  // read the same way from the report in either language.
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

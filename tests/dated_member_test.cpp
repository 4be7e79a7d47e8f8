// One member fetched and sent with its source dates: against the substitute
// host (the host's numbers and dates in the companion, on the host what was
// sent, a host without RUNSQL, a refused step leaving the member as it was)
// and against a scripted peer for the exact commands of a send that fails
// half-way.
#include "operations/dated_member.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/as400_connection.h"
#include "host/host_error.h"
#include "operations/dates_companion.h"
#include "operations/member_file.h"
#include "tests/source_file_seed.h"
#include "tests/support/dated_send_script.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/host_sim.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::PeerSession;
using testing::ScriptedPeer;
using testing::TempDir;
using Strings = std::vector<std::string>;

// The shape of DEVLIB/QRPGLESRC as the catalog reports it, checked in the first test; every
// download and send here passes it unchanged.
constexpr SourceShape kShape{100, 280};

// ORD001's two stamps, one per line; the companion file repeats each in front of that line's text.
const Strings kOrderStamps = {"000100190502", "000150000000"};

class DatedMemberHost : public ::testing::Test {
 protected:
  // The options reach the simulated host before any test runs, so the derived fixture below can
  // start a host without RUNSQL.
  explicit DatedMemberHost(HostSimOptions options = {}) : host_(std::move(options)) {}

  // The source file and ORD001's stamps are seeded before connecting, so each test begins with a
  // logged-in session on a host that already holds them.
  void SetUp() override {
    testing::SeedSourceFile(host_.Root(), testing::SeedMembers());
    testing::SeedStamps(host_.Root(), "ORD001", kOrderStamps);
    connection_.Profile.host = host_.Address();
    connection_.Profile.user = "TESTER";
    connection_.Profile.password = "SECRET";
    connection_.Connect(kConnectLimit);
  }

  // Writes the member to work_/DEVLIB/name and its companion to work_/DEVLIB/.velmora/dates/name,
  // the paths the tests then read back.
  DownloadedMember Download(const std::string& member, const std::string& name) {
    TransferProgress progress(no_progress_, {});
    return DownloadDatedMember(connection_, "DEVLIB", "QRPGLESRC", member, kShape,
                               {work_.Path() + "DEVLIB"}, work_.Path() + "DEVLIB/" + name,
                               progress);
  }

  // The commands of the transcript from its line from on, but the login.
  Strings CommandsSince(std::size_t from) const {
    // The transcript is copied on each call; from must be at most its length, which holds when it
    // was taken from an earlier size.
    const Strings lines = host_.TranscriptLines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
  }

  // Five seconds bounds the login, the same limit the scripted dialogue below uses.
  static constexpr std::chrono::milliseconds kConnectLimit{5000};
  HostSim host_;
  TAS400Connection connection_;
  TempDir work_;
  // The progress of a transfer keeps its sink by reference: it must outlive the transfer.
  const ProgressSink no_progress_;
};

// One lookup per outcome: a real source file, a file the host lacks, and a source file whose CCSID
// stops conversion.
TEST_F(DatedMemberHost, TheShapeOfASourceFileComesFromTheCatalog) {
  using Outcome = SourceShapeLookup::Outcome;
  const SourceShapeLookup found = LookUpSourceShape(connection_, "DEVLIB", "QRPGLESRC");
  EXPECT_EQ(found.outcome, Outcome::kFound);
  EXPECT_EQ(found.shape, kShape);
  EXPECT_EQ(found.problem, "");
  const SourceShapeLookup missing = LookUpSourceShape(connection_, "DEVLIB", "NOFILE");
  EXPECT_EQ(missing.outcome, Outcome::kNoSourceFile);
  EXPECT_EQ(missing.shape, std::nullopt);
  EXPECT_EQ(missing.problem,
            "the host's catalog has no source text column (SRCDTA) for DEVLIB/NOFILE");
  // Writing file.json into the host's tree is enough to make HEXSRC a source file with CCSID
  // 65535.
  testing::WriteFileBytes(host_.Root() + "DEVLIB/HEXSRC/file.json",
                          R"({"type": "*SRC", "rcdlen": 92, "ccsid": 65535, "members": {}})");
  const SourceShapeLookup hex = LookUpSourceShape(connection_, "DEVLIB", "HEXSRC");
  EXPECT_EQ(hex.outcome, Outcome::kUnconvertible);
  EXPECT_EQ(hex.problem,
            "source file DEVLIB/HEXSRC has CCSID 65535, whose text the host sends unconverted");
}

TEST_F(DatedMemberHost, TheSourceIsThePlainTextAndTheCompanionHasTheHostsNumbersAndDates) {
  TransferProgress progress(no_progress_, {});
  // A plain download of the same member gives the text that the dated one must match byte for
  // byte.
  DownloadMember(connection_, "DEVLIB", "QRPGLESRC", "ORD001", {work_.Path() + "PLAIN"},
                 work_.Path() + "PLAIN/ORD001.RPGLE", progress);
  // Only commands after this mark belong to the dated download, so the login and the plain
  // download stay out of the checks.
  const std::size_t before = host_.TranscriptLines().size();
  const DownloadedMember downloaded = Download("ORD001", "ORD001.RPGLE");
  EXPECT_EQ(downloaded.lines, 2u);
  EXPECT_EQ(work_.Read("DEVLIB/ORD001.RPGLE"), work_.Read("PLAIN/ORD001.RPGLE"));
  // Each companion line is the 12-digit stamp followed at once by the line's own text, ending in
  // CRLF.
  EXPECT_EQ(work_.Read("DEVLIB/.velmora/dates/ORD001.RPGLE"),
            "000100190502     H DFTACTGRP(*NO)\r\n"
            "000150000000     C                   EVAL      *INLR = *ON\r\n");
  const Strings commands = CommandsSince(before);
  ASSERT_GE(commands.size(), 4u);
  // The alias over the member comes first, then the dated table, and only then the data connection
  // and its retrieval.
  EXPECT_EQ(commands[0],
            "RCMD RUNSQL SQL('CREATE ALIAS QTEMP/VLMA FOR DEVLIB/QRPGLESRC(ORD001)') "
            "COMMIT(*NONE)");
  EXPECT_EQ(commands[1], "RCMD " + CreateDatedTableCommand(kShape));
  EXPECT_TRUE(commands[2].starts_with("PORT "));
  EXPECT_EQ(commands[3], "RETR QTEMP/VLMF.VLMF");
  // QTEMP is clean again: the next member on the same connection goes as well.
  EXPECT_EQ(Download("CUSTBAL", "CUSTBAL.SQLRPGLE").lines, 3u);
  // Only the first six digits are checked, the sequence of CUSTBAL's first line.
  EXPECT_EQ(work_.Read("DEVLIB/.velmora/dates/CUSTBAL.SQLRPGLE").substr(0, 6), "000100");
}

TEST_F(DatedMemberHost, AMissingMemberFailsWithTheHostsWordsAndWritesNothing) {
  try {
    Download("NOSUCH", "NOSUCH");
    ADD_FAILURE() << "no failure";
  } catch (const ReplyError& failure) {
    // The host's SQL0204 text has to reach the message, which may carry more around it.
    EXPECT_NE(std::string(failure.what()).find("SQL0204: NOSUCH in QRPGLESRC type *MEM not found."),
              std::string::npos)
        << failure.what();
  }
  // Not even the target folder is made when the host refuses.
  EXPECT_FALSE(work_.Exists("DEVLIB"));
  // The failed download leaves the connection usable for the next one.
  EXPECT_EQ(Download("ORD001", "ORD001.RPGLE").lines, 2u);
}

TEST_F(DatedMemberHost, SentLinesKeepTheStampsTheyAreGivenAndAMissingMemberIsMade) {
  const std::vector<std::string_view> texts{"     H DFTACTGRP(*NO)", "  new line", ""};
  // {150, 0} shows the zero padding: the sequence fills six digits and the second number another
  // six, giving 000150000000.
  const std::vector<SourceStamp> stamps{{100, 190502}, {101, 250612}, {150, 0}};
  SendDatedMember(connection_, "DEVLIB", "QRPGLESRC", "ORD001", kShape, texts, stamps,
                  "ORD001.RPGLE");
  EXPECT_EQ(testing::HostStamps(host_.Root(), "ORD001"),
            (Strings{"000100190502", "000101250612", "000150000000"}));
  // On the host the lines are joined with LF, and the empty third line still ends in one.
  EXPECT_EQ(testing::ReadFileBytes(host_.Root() + "DEVLIB/QRPGLESRC/ORD001.MBR"),
            "     H DFTACTGRP(*NO)\n  new line\n\n");
  // NEWPGM does not exist, so this same send has to create the member.
  SendDatedMember(connection_, "DEVLIB", "QRPGLESRC", "NEWPGM", kShape, texts, stamps,
                  "NEWPGM.RPGLE");
  EXPECT_EQ(testing::HostStamps(host_.Root(), "NEWPGM")[1], "000101250612");
}

TEST_F(DatedMemberHost, ARefusedReplaceLeavesTheMemberAsItWas) {
  // A *DATA file with a record length of 112 makes the final CPYF fail with CPF2817.
  testing::WriteFileBytes(host_.Root() + "DEVLIB/FLAT/file.json",
                          R"({"type": "*DATA", "rcdlen": 112, "members": {"FLAT": {}}})");
  testing::WriteFileBytes(host_.Root() + "DEVLIB/FLAT/FLAT.MBR", "flat\n");
  const std::vector<std::string_view> texts{"x"};
  const std::vector<SourceStamp> stamps{{100, 250612}};
  try {
    SendDatedMember(connection_, "DEVLIB", "FLAT", "FLAT", kShape, texts, stamps, "FLAT.TXT");
    ADD_FAILURE() << "no failure";
  } catch (const DatedSendError& failure) {
    const std::string message = failure.what();
    // The message names the local file from the last argument, not the member.
    EXPECT_TRUE(
        message.starts_with("FLAT.TXT was not sent with its source dates, and the member "
                            "on the host is as it was: Error occurred on command CPYF"))
        << message;
    EXPECT_NE(message.find("CPF2817: Copy command ended because of error."), std::string::npos);
  }
  EXPECT_EQ(testing::ReadFileBytes(host_.Root() + "DEVLIB/FLAT/FLAT.MBR"), "flat\n");
  // QTEMP was cleaned up after the failure.
  SendDatedMember(connection_, "DEVLIB", "QRPGLESRC", "ORD001", kShape, texts, stamps,
                  "ORD001.RPGLE");
  // The first stamp now carries 250612 from the send.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "ORD001")[0], "000100250612");
}

class DatedMemberWithoutRunsql : public DatedMemberHost {
 protected:
  // Designated initialisation sets only no_runsql and leaves the other options at their defaults.
  DatedMemberWithoutRunsql() : DatedMemberHost(HostSimOptions{.no_runsql = true}) {}
};

TEST_F(DatedMemberWithoutRunsql, TheLookUpGivesTheHostsWords) {
  const SourceShapeLookup lookup = LookUpSourceShape(connection_, "DEVLIB", "QRPGLESRC");
  EXPECT_EQ(lookup.outcome, SourceShapeLookup::Outcome::kRefused);
  EXPECT_EQ(lookup.shape, std::nullopt);
  // The lookup does its work through RUNSQL CREATE TABLE, so its refusal shows up as kRefused,
  // with the host's own command text and messages kept whole.
  EXPECT_TRUE(lookup.problem.starts_with(
      "the host did not run RUNSQL: Error occurred on command RUNSQL SQL('CREATE TABLE"))
      << lookup.problem;
  EXPECT_TRUE(lookup.problem.ends_with(
      "CPD0030: Command RUNSQL in library *LIBL not found. CPF0006: Errors occurred in command."))
      << lookup.problem;
}

// A send whose INSERT the host refuses sends no CPYF: the member is not
// touched, and QTEMP is cleaned up.
TEST(DatedMemberDialogue, ARefusedInsertSendsNoReplace) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    // The script reads both RCMD lines before it replies to either.
    session.Expect("RCMD " + CreateUploadTableCommand(kShape));
    session.Expect("RCMD " + CreateSourceCopyCommand(kShape));
    session.Reply("250 Command RUNSQL successful.");
    session.Reply("250 Command CRTSRCPF successful.");
    session.Expect("TYPE A");
    session.Reply("200 Representation type is ASCII nonprint.");
    // The upload carries stamp and text per line; the empty second line sends its stamp alone.
    testing::RefuseDatedInsert(session, "000100190502first\r\n000101250612\r\n");
  });
  TAS400Connection connection;
  connection.Profile.host = peer.Address();
  connection.Profile.user = "devuser";
  connection.Profile.password = "secret";
  connection.Connect(std::chrono::milliseconds{5000});
  const std::vector<std::string_view> texts{"first", ""};
  const std::vector<SourceStamp> stamps{{100, 190502}, {101, 250612}};
  // The text is that of the scripted refusal, under the same prefix as a refused CPYF.
  EXPECT_THROW_MSG(SendDatedMember(connection, "DEVLIB", "QRPGLESRC", "ORD001", kShape, texts,
                                   stamps, "ORD001.RPGLE"),
                   DatedSendError,
                   "ORD001.RPGLE was not sent with its source dates, and the member on the host "
                   "is as it was: Error occurred on command RUNSQL. SQL0913: Row or object VLMS "
                   "in QTEMP type *FILE in use.");
  connection.Disconnect();
  // This is checked after the disconnect, so the whole script, cleanup included, must have been
  // played through.
  EXPECT_PEER_OK(peer);
}

}  // namespace
}  // namespace velmora

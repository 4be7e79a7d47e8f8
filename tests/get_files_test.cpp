// Get Files as an operation: the exact dialogue and the files written against
// a scripted peer (the download of each member before its files, exactly
// PORT and RETR per member once the report is in), the member report missing,
// blank lines and *ALL in the list, the warnings when the report is missing
// or lacks a member, and the member list rules; and, against the substitute
// host, member names and source types that would leave the member folder
// refused before any member is fetched.
#include "operations/get_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "host/host_error.h"
#include "operations/object_name.h"
#include "tests/source_file_seed.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/host_scripts.h"
#ifndef _WIN32
#include "tests/support/host_sim.h"
#endif
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using testing::BeginRetrieve;
using testing::DataLink;
using testing::FilesUnder;
using testing::PeerSession;
using testing::ReportCommands;
using testing::ReportLine;
using testing::ReportUnavailable;
using testing::ScriptedPeer;
using testing::SendMember;
using testing::TempDir;
using Strings = std::vector<std::string>;

// The login, the member report's commands for DEVLIB/QRPGLESRC and TYPE A:
// the dialogue before the report is downloaded.
void UpToTheReport(PeerSession& session) {
  session.Login();
  ReportCommands(session, "DEVLIB/QRPGLESRC");
  // The report commands and TYPE A come between the login and the report's RETR, and every peer
  // test starts with this call, so a change to that order must be made here and shows up in all of
  // them at once.
  session.ExpectType("TYPE A");
}

// Runs Get Files against a scripted peer and keeps each progress event in progress_, in the order
// reported, so a test can compare the whole sequence as well as the files written under work_.
class GetFilesPeer : public ::testing::Test {
 protected:
  // Library and file are always DEVLIB and QRPGLESRC, so every script expects RETR
  // DEVLIB/QRPGLESRC.<member>; the empty braces pass an empty value for the argument after the
  // member list.
  GetFilesResult Run(const ScriptedPeer& peer, const Strings& members) {
    return GetFiles(run_, {peer.Address(), "DEVUSER", "SECRET"}, work_.Path(), "DEVLIB",
                    "QRPGLESRC", members, {},
                    [this](const Progress& event) { progress_.push_back(event); });
  }
  // Reads a written file by its path under work_, with forward slashes, inside the
  // DEVLIB/QRPGLESRC folder that Get Files makes there.
  std::string Local(const std::string& name) const {
    return work_.Read("DEVLIB/QRPGLESRC/" + name);
  }

  velmora::Run run_;
  // A reference into run_: it is valid only because run_ is declared, and so constructed, before
  // it.
  TAS400Connection& connection_ = run_.Connection();
  TempDir work_;
  std::vector<Progress> progress_;
};

TEST_F(GetFilesPeer, DownloadsEachMemberThenWritesItWithTypeAndDescription) {
  // M1 has a description and type RPGLE; M2 is listed with an empty type and no description line;
  // M3 is not listed at all.
  const std::string report = ReportLine("  Membro . . . . . : MBR", "M1") +
                             ReportLine("  Testo 'descrizione' : TEXT", "Uno") +
                             ReportLine("  Tipo origine . . :", "RPGLE") +
                             ReportLine("  Membro . . . . . : MBR", "M2") +
                             ReportLine("  Tipo origine . . :", "");
  // The report is fetched as QTEMP/FILE1.FILE1 before any member, and each member is fetched under
  // the name the caller gave after trimming, so m2 goes out in lower case although the report
  // lists M2.
  ScriptedPeer peer([&](PeerSession& session) {
    UpToTheReport(session);
    SendMember(session, "RETR QTEMP/FILE1.FILE1", report);
    SendMember(session, "RETR DEVLIB/QRPGLESRC.M1", "A\r\nB\r\n");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.m2", "");
    // A byte above 0x7F is written to the local file exactly as it was received.
    SendMember(session, "RETR DEVLIB/QRPGLESRC.M3", "\xE0\r\n");
    session.WaitForClose();
  });
  // m2 is listed without a description line: its older .TEXT file stays.
  work_.Write("DEVLIB/QRPGLESRC/m2.TEXT", "older\r\n");
  // " m2\t" is trimmed to m2, and it still finds the report's M2 entry: its empty type gives a
  // file with no extension, and it has no description to write.
  GetFilesResult result = Run(peer, {"M1", " m2\t", "M3"});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);

  // The folder ends with the platform's separator, so each entry of result.files is this folder
  // with a file name appended.
  const std::string folder =
      work_.Path() + "DEVLIB" + kPathSeparator + "QRPGLESRC" + kPathSeparator;
  EXPECT_EQ(result.folder, folder);
  EXPECT_EQ(result.member_count, 3);
  // result.files lists only what this run wrote: m2.TEXT is on disk but was left from before, so
  // it is absent here.
  EXPECT_EQ(result.files,
            (Strings{folder + "M1.RPGLE", folder + "M1.TEXT", folder + "m2", folder + "M3"}));
  // The expected order is the byte order of the relative paths, so M3 sorts before m2 because
  // upper-case letters come before lower-case ones.
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/M1.RPGLE", "DEVLIB/QRPGLESRC/M1.TEXT", "DEVLIB/QRPGLESRC/M3",
                     "DEVLIB/QRPGLESRC/m2", "DEVLIB/QRPGLESRC/m2.TEXT"}));
  EXPECT_EQ(Local("M1.RPGLE"), "A\r\nB\r\n");
  EXPECT_EQ(Local("M1.TEXT"), "Uno\r\n");
  EXPECT_EQ(Local("m2"), "");
  EXPECT_EQ(Local("m2.TEXT"), "older\r\n");
  EXPECT_EQ(Local("M3"), "\xE0\r\n");

  // After the first member's download, each member costs exactly PORT and RETR.
  Strings commands = peer.Commands();
  // Everything up to the first member's RETR is login, report and TYPE; only what follows it is
  // counted.
  auto first = std::find(commands.begin(), commands.end(), "RETR DEVLIB/QRPGLESRC.M1");
  ASSERT_NE(first, commands.end());
  Strings rest(first + 1, commands.end());
  // Four commands for two members: PORT and RETR each, with no TYPE or report commands repeated
  // between them.
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_TRUE(rest[0].starts_with("PORT ") && rest[2].starts_with("PORT "));
  EXPECT_EQ(rest[1], "RETR DEVLIB/QRPGLESRC.m2");
  EXPECT_EQ(rest[3], "RETR DEVLIB/QRPGLESRC.M3");
  // Receiving carries the member's place and the total, 1 to 3; the NotInReport warning for M3
  // comes after M3 is written, not before its download.
  EXPECT_EQ(progress_, (std::vector<Progress>{{ProgressStep::kConnecting, peer.Address()},
                                              {ProgressStep::kDescribing, "DEVLIB/QRPGLESRC"},
                                              {ProgressStep::kReceiving, "M1", 1, 3},
                                              {ProgressStep::kWritten, folder + "M1.RPGLE"},
                                              {ProgressStep::kWritten, folder + "M1.TEXT"},
                                              {ProgressStep::kReceiving, "m2", 2, 3},
                                              {ProgressStep::kWritten, folder + "m2"},
                                              {ProgressStep::kReceiving, "M3", 3, 3},
                                              {ProgressStep::kWritten, folder + "M3"},
                                              {ProgressStep::kNotInReport, "M3", 3, 3}}));
}

TEST_F(GetFilesPeer, WithoutTheReportSavesEveryMemberWithoutExtensionOrDescription) {
  ScriptedPeer peer([](PeerSession& session) {
    UpToTheReport(session);
    // The peer refuses the report's download, and Get Files then goes on and fetches the members
    // by their plain names.
    ReportUnavailable(session);
    SendMember(session, "RETR DEVLIB/QRPGLESRC.M1", "A\r\n");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.M2", "B\r\n");
    session.WaitForClose();
  });
  GetFilesResult result = Run(peer, {"M1", "M2"});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.member_count, 2);
  // With no report there is no type and no description, so each file is named after its member
  // alone.
  EXPECT_EQ(FilesUnder(work_.Path()), (Strings{"DEVLIB/QRPGLESRC/M1", "DEVLIB/QRPGLESRC/M2"}));
  EXPECT_EQ(Local("M2"), "B\r\n");
  // One warning with the host's words, before the members; none per member.
  EXPECT_EQ(progress_, (std::vector<Progress>{
                           {ProgressStep::kConnecting, peer.Address()},
                           {ProgressStep::kDescribing, "DEVLIB/QRPGLESRC"},
                           {ProgressStep::kReportUnavailable,
                            "Specified member FILE1 not found in file FILE1 in library QTEMP."},
                           {ProgressStep::kReceiving, "M1", 1, 2},
                           {ProgressStep::kWritten, result.folder + "M1"},
                           {ProgressStep::kReceiving, "M2", 2, 2},
                           {ProgressStep::kWritten, result.folder + "M2"}}));
}

// The members whose local files would meet: none overwrites another, each
// skipped one is warned of before the first download, and the counts are
// those of the files on disk.
TEST_F(GetFilesPeer, MembersWhoseFilesWouldMeetAreSkippedWithAWarning) {
  // Collisions: M1 of type TEXT writes its source to M1.TEXT, the name its description would take;
  // A of type B writes A.B, which member A.B with no type also needs; X's description goes to
  // X.TEXT, which member X.TEXT also needs.
  const std::string report =
      ReportLine("  Membro . . . . . : MBR", "M1") +
      ReportLine("  Testo 'descrizione' : TEXT", "Uno") +
      ReportLine("  Tipo origine . . :", "TEXT") + ReportLine("  Membro . . . . . : MBR", "A") +
      ReportLine("  Tipo origine . . :", "B") + ReportLine("  Membro . . . . . : MBR", "A.B") +
      ReportLine("  Tipo origine . . :", "") + ReportLine("  Membro . . . . . : MBR", "X") +
      ReportLine("  Testo 'descrizione' : TEXT", "Ics") +
      ReportLine("  Tipo origine . . :", "RPGLE") +
      ReportLine("  Membro . . . . . : MBR", "X.TEXT") + ReportLine("  Tipo origine . . :", "");
  ScriptedPeer peer([&](PeerSession& session) {
    UpToTheReport(session);
    SendMember(session, "RETR QTEMP/FILE1.FILE1", report);
    SendMember(session, "RETR DEVLIB/QRPGLESRC.M1", "source of M1\r\n");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.A", "source of A\r\n");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.X", "source of X\r\n");
    session.WaitForClose();
  });
  // *ALL takes the report's five members in its order: M1, A, A.B, X, X.TEXT.
  GetFilesResult result = Run(peer, {"*ALL"});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);

  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/A.B", "DEVLIB/QRPGLESRC/M1.TEXT", "DEVLIB/QRPGLESRC/X.RPGLE",
                     "DEVLIB/QRPGLESRC/X.TEXT"}));
  EXPECT_EQ(Local("M1.TEXT"), "source of M1\r\n");
  EXPECT_EQ(Local("A.B"), "source of A\r\n");
  EXPECT_EQ(Local("X.TEXT"), "Ics\r\n");
  // Three of the five members are fetched and two are skipped; the four files are M1.TEXT, A.B,
  // X.RPGLE and X.TEXT.
  EXPECT_EQ(result.member_count, 3);
  EXPECT_EQ(result.skipped_count, 2);
  EXPECT_EQ(result.files.size(), 4u);
  const std::vector<Progress> warnings = {
      {.step = ProgressStep::kDescriptionNotWritten,
       .subject = "M1",
       .file = "M1.TEXT",
       .other = "M1"},
      {.step = ProgressStep::kFileTaken, .subject = "A.B", .file = "A.B", .other = "A"},
      {.step = ProgressStep::kFileTaken, .subject = "X.TEXT", .file = "X.TEXT", .other = "X"}};
  // Events 0 and 1 are Connecting and Describing, so the three warnings take places 2 to 4, all
  // before the first download.
  ASSERT_GE(progress_.size(), 5u);
  EXPECT_EQ(std::vector<Progress>(progress_.begin() + 2, progress_.begin() + 5), warnings);
  // The total stays 5: skipped members still count in the place and total that Receiving carries.
  EXPECT_EQ(progress_[5], (Progress{ProgressStep::kReceiving, "M1", 1, 5}));
}

// The names that are one file on Windows, or no file at all: TRAIL. is
// TRAIL there, and CON the console. Linux keeps three files.
TEST_F(GetFilesPeer, NamesThePlatformTakesForOneFileOrADevice) {
  // On Windows only TRAIL is fetched, so the RETRs for TRAIL. and CON are in the script only when
  // the build is not for Windows.
  ScriptedPeer peer([&](PeerSession& session) {
    UpToTheReport(session);
    SendMember(session, "RETR QTEMP/FILE1.FILE1", "");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.TRAIL", "first\r\n");
#ifndef _WIN32
    SendMember(session, "RETR DEVLIB/QRPGLESRC.TRAIL.", "second\r\n");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.CON", "console\r\n");
#endif
    session.WaitForClose();
  });
  // TRAIL. comes after TRAIL, so on Windows it is the one skipped as a collision, and CON is
  // skipped as a device name.
  GetFilesResult result = Run(peer, {"TRAIL", "TRAIL.", "CON"});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(Local("TRAIL"), "first\r\n");
#ifdef _WIN32
  EXPECT_EQ(FilesUnder(work_.Path()), (Strings{"DEVLIB/QRPGLESRC/TRAIL"}));
  EXPECT_EQ(result.member_count, 1);
  EXPECT_EQ(result.skipped_count, 2);
  const std::vector<Progress> warnings = {
      {.step = ProgressStep::kFileTaken, .subject = "TRAIL.", .file = "TRAIL.", .other = "TRAIL"},
      {.step = ProgressStep::kDeviceName, .subject = "CON", .file = "CON"}};
#else
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/CON", "DEVLIB/QRPGLESRC/TRAIL", "DEVLIB/QRPGLESRC/TRAIL."}));
  EXPECT_EQ(Local("TRAIL."), "second\r\n");
  EXPECT_EQ(result.member_count, 3);
  EXPECT_EQ(result.skipped_count, 0);
  // Linux writes all three files; TRAIL. only draws the warning for a name whose dot a file name
  // would take as an extension.
  const std::vector<Progress> warnings = {{.step = ProgressStep::kDottedName, .subject = "TRAIL."}};
#endif
  // Only warnings are compared: Connecting, Receiving and Written events are left out.
  std::vector<Progress> seen;
  std::copy_if(progress_.begin(), progress_.end(), std::back_inserter(seen),
               [](const Progress& event) { return IsWarning(event.step); });
  // The empty report leaves every member unlisted: each written one is also
  // saved without type and description.
  std::erase_if(seen,
                [](const Progress& event) { return event.step == ProgressStep::kNotInReport; });
  EXPECT_EQ(seen, warnings);
}

// Each refused name must raise ObjectNameError with no connection made, whichever of library, file
// or user is at fault.
TEST(GetFilesNames, LibraryFileAndUserAreCheckedBeforeConnecting) {
  struct Case {
    std::string lib, file, user, message;
  };
  // Each case holds one name the rule refuses (parentheses, a blank, a slash), with the other two
  // names valid; the message is the expected text up to the name's closing quote.
  const std::vector<Case> cases = {
      {"DEVLIB) OUTPUT(*)", "QRPGLESRC", "DEVUSER", "Library \"DEVLIB) OUTPUT(*)"},
      {"DEVLIB", "Q SRC", "DEVUSER", "File \"Q SRC"},
      {"DEVLIB", "QRPGLESRC", "DEV/USER", "User \"DEV/USER"},
      {"DEVLIB", "QRPGLESRC", "USER) X(Y", "User \"USER) X(Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir work;
    // Nothing listens on port 1 of loopback: a connect attempt would fail
    // with a socket error instead.
    velmora::Run run;
    TAS400Connection& connection = run.Connection();
    // The expected message is the case's prefix followed by the shared text of the name rule.
    EXPECT_THROW_MSG(
        GetFiles(run, {"127.0.0.1:1", c.user, "secret"}, work.Path(), c.lib, c.file, {"ORD001"}),
        ObjectNameError,
        c.message +
            "\" refused: an IBM i name has 1 to 10 characters, each a letter, a "
            "digit or one of $ # @ _ ., the first a letter or $ # @.");
    // The check is on the connection owned by this run, so a name check done only after connecting
    // would fail here.
    EXPECT_FALSE(connection.Connected());
  }
}

// Blank lines name no member: they are skipped (they once went to the host
// as LIB/FILE. and its refusal ended the list).
TEST_F(GetFilesPeer, BlankLinesOfTheListAreSkipped) {
  // The report is empty, so both members are fetched with no type and no description.
  ScriptedPeer peer([](PeerSession& session) {
    UpToTheReport(session);
    SendMember(session, "RETR QTEMP/FILE1.FILE1", "");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.M1", "A\r\n");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.M2", "B\r\n");
    session.WaitForClose();
  });
  // Empty strings and strings of blanks or tabs are all dropped, leaving M1 and M2.
  GetFilesResult result = Run(peer, {"", "M1", " \t", "", "M2", " "});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.member_count, 2);
  EXPECT_EQ(FilesUnder(work_.Path()), (Strings{"DEVLIB/QRPGLESRC/M1", "DEVLIB/QRPGLESRC/M2"}));
  // The total is 2: dropped blank lines count neither as members nor in Receiving's place and
  // total.
  EXPECT_NE(
      std::find(progress_.begin(), progress_.end(), Progress{ProgressStep::kReceiving, "M2", 2, 2}),
      progress_.end());
}

// ZETA comes before ALFA in the report, and the fetch keeps that order rather than sorting the
// names.
TEST_F(GetFilesPeer, AllFetchesEveryMemberOfTheReportInItsOrder) {
  const std::string report = ReportLine("  Membro . . . . . : MBR", "ZETA") +
                             ReportLine("  Tipo origine . . :", "CLLE") +
                             ReportLine("  Membro . . . . . : MBR", "ALFA") +
                             ReportLine("  Testo 'descrizione' : TEXT", "Prima");
  ScriptedPeer peer([&](PeerSession& session) {
    UpToTheReport(session);
    SendMember(session, "RETR QTEMP/FILE1.FILE1", report);
    SendMember(session, "RETR DEVLIB/QRPGLESRC.ZETA", "Z\r\n");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.ALFA", "A\r\n");
    session.WaitForClose();
  });
  // *all is matched in any letter case, after trimming the blanks around it.
  GetFilesResult result = Run(peer, {" *all "});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.member_count, 2);
  // ALFA has no type entry, so its source file has no extension, but its description still gives
  // ALFA.TEXT.
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/ALFA", "DEVLIB/QRPGLESRC/ALFA.TEXT",
                     "DEVLIB/QRPGLESRC/ZETA.CLLE"}));
  EXPECT_EQ(Local("ZETA.CLLE"), "Z\r\n");
}

// The member list is resolved before any fetch, so M1 before *ALL is not fetched either.
TEST_F(GetFilesPeer, AllWithoutTheReportFailsBeforeFetchingAnything) {
  ScriptedPeer peer([](PeerSession& session) {
    UpToTheReport(session);
    ReportUnavailable(session);
    session.WaitForClose();
  });
  EXPECT_THROW_MSG(Run(peer, {"M1", "*ALL"}), Error,
                   "No members to fetch for *ALL: the member report of DEVLIB/QRPGLESRC lists "
                   "none.");
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  // The DEVLIB folder does not exist afterwards: nothing under work_ is created before the list is
  // resolved.
  EXPECT_FALSE(std::filesystem::exists(work_.Path() + "DEVLIB"));
  // The report's RETR is the last command sent: no member is ever requested.
  EXPECT_EQ(peer.Commands().back(), "RETR QTEMP/FILE1.FILE1");
  EXPECT_EQ(progress_.back().step, ProgressStep::kReportUnavailable);
}

// One MembersToFetch case: the caller's lines, the report's names, and the members expected in
// order.
struct ListCase {
  const char* what;
  Strings lines;
  Strings report;  // member names as the report lists them
  Strings members;
};

// Calls MembersToFetch directly, with no connection and no peer.
class MemberList : public ::testing::TestWithParam<ListCase> {};

// The names table is built from the case's report; "LIB/FILE" is the source file named in the
// error message.
TEST_P(MemberList, NamesTheMembersToFetch) {
  Lines names;
  for (const std::string& name : GetParam().report) names.Add(name);
  EXPECT_EQ(MembersToFetch(GetParam().lines, names, "LIB/FILE"), GetParam().members)
      << GetParam().what;
}

// "\r" counts as a blank line; *All expands in its own place among the other lines; the report's
// empty names are not fetched; *ALLX, X*ALL and "*ALL M" are kept as member names.
INSTANTIATE_TEST_SUITE_P(
    Lines, MemberList,
    ::testing::Values(
        ListCase{"trimmed, blank lines skipped", {" M1\t", "", "  ", "\r", "m2"}, {}, {"M1", "m2"}},
        ListCase{"*ALL in any case, in its place, the report's order",
                 {"FIRST", "*All", "LAST"},
                 {"Z", "A"},
                 {"FIRST", "Z", "A", "LAST"}},
        ListCase{"empty names of the report left out", {"*ALL"}, {"", "M1", ""}, {"M1"}},
        ListCase{"only a whole line is *ALL",
                 {"*ALLX", "X*ALL", "*ALL M"},
                 {"M1"},
                 {"*ALLX", "X*ALL", "*ALL M"}}));

// A report whose only name is empty lists no member, so *ALL fails even though M1 comes before it
// in the list.
TEST(MemberListAll, WithoutMembersInTheReportFails) {
  Lines names;
  names.Add("");
  EXPECT_THROW_MSG(MembersToFetch({"M1", "*all"}, names, "LIB/FILE"), Error,
                   "No members to fetch for *ALL: the member report of LIB/FILE lists none.");
}

struct ReportEntry {
  std::string member, type;
  // nullopt means the report has no description line for the member, which differs from an empty
  // description.
  std::optional<std::string> text;
};

struct PlanCase {
  const char* what;
  // kExact names files as the names are written; kWindows folds letter case, drops trailing dots
  // and knows device names.
  FileNameRule rule;
  std::vector<ReportEntry> report;
  Strings members;
  // Example: "M2.RPGLE|M2.TEXT" is source and description both written; "|" is a member that is
  // skipped.
  Strings files;  // per member: "source|description", empty where nothing is written
  std::vector<Progress> warnings;
};

class MemberFilesPlanning : public ::testing::TestWithParam<PlanCase> {};

// other names the member whose file already holds the name; it is left empty for warnings that
// have none.
Progress Warning(ProgressStep step, const std::string& member, const std::string& file,
                 const std::string& other = {}) {
  return {.step = step, .subject = member, .file = file, .other = other};
}

// Planning works on the tables alone, so every collision is settled before any download.
TEST_P(MemberFilesPlanning, DecidesEveryFileBeforeAnythingIsFetched) {
  Lines names, types, texts;
  for (const ReportEntry& entry : GetParam().report) {
    names.Add(entry.member);
    // Types and texts are built as "member=value" entries; a member without a description gets no
    // texts entry at all.
    types.Add(entry.member + "=" + entry.type);
    if (entry.text) texts.Add(entry.member + "=" + *entry.text);
  }
  const MemberFilesPlan plan =
      PlanMemberFiles(GetParam().members, names, types, texts, GetParam().rule);
  Strings files;
  // Each planned member is shown as "source|description", with an empty side where that file is
  // not written.
  for (const MemberFiles& member : plan.members) {
    files.push_back(member.source + "|" + member.description);
  }
  EXPECT_EQ(files, GetParam().files) << GetParam().what;
  EXPECT_EQ(plan.warnings, GetParam().warnings) << GetParam().what;
}

constexpr FileNameRule kLinux = FileNameRule::kExact;
constexpr FileNameRule kWindows = FileNameRule::kWindows;
using enum ProgressStep;

// Trace of the third case: A.B comes first, has no type, so its source is A.B with a dotted-name
// warning; A of type B then needs A.B too and is skipped, with A.B named as the holder. The order
// of the list decides which member keeps a file.
INSTANTIATE_TEST_SUITE_P(
    Collisions, MemberFilesPlanning,
    ::testing::Values(
        PlanCase{"a TEXT member keeps its source, not its description",
                 kLinux,
                 {{"M1", "TEXT", "Uno"}, {"M2", "RPGLE", "Due"}},
                 {"M1", "M2"},
                 {"M1.TEXT|", "M2.RPGLE|M2.TEXT"},
                 {Warning(kDescriptionNotWritten, "M1", "M1.TEXT", "M1")}},
        PlanCase{"A of type B before A.B without a type",
                 kLinux,
                 {{"A", "B", std::nullopt}, {"A.B", "", std::nullopt}},
                 {"A", "A.B"},
                 {"A.B|", "|"},
                 {Warning(kFileTaken, "A.B", "A.B", "A")}},
        PlanCase{"A.B without a type before A of type B",
                 kLinux,
                 {{"A", "B", std::nullopt}, {"A.B", "", std::nullopt}},
                 {"A.B", "A"},
                 {"A.B|", "|"},
                 {Warning(kDottedName, "A.B", ""), Warning(kFileTaken, "A", "A.B", "A.B")}},
        PlanCase{"X with a description before X.TEXT without a type",
                 kLinux,
                 {{"X", "RPGLE", "Ics"}, {"X.TEXT", "", "Other"}},
                 {"X", "X.TEXT"},
                 {"X.RPGLE|X.TEXT", "|"},
                 {Warning(kFileTaken, "X.TEXT", "X.TEXT", "X")}},
        PlanCase{"X.TEXT without a type before X with a description",
                 kLinux,
                 {{"X", "RPGLE", "Ics"}, {"X.TEXT", "", std::nullopt}},
                 {"X.TEXT", "X"},
                 {"X.TEXT|", "X.RPGLE|"},
                 {Warning(kDottedName, "X.TEXT", ""),
                  Warning(kDescriptionNotWritten, "X", "X.TEXT", "X.TEXT")}},
        PlanCase{"a member listed twice is fetched once",
                 kLinux,
                 {{"M1", "RPGLE", "Uno"}},
                 {"M1", "M1"},
                 {"M1.RPGLE|M1.TEXT", "|"},
                 {Warning(kFileTaken, "M1", "M1.RPGLE", "M1")}},
        PlanCase{"Linux tells letter case and trailing dots apart and has no devices",
                 kLinux,
                 {{"M1", "RPGLE", "Uno"}},
                 {"TRAIL", "TRAIL.", "M1", "m1", "CON"},
                 {"TRAIL|", "TRAIL.|", "M1.RPGLE|M1.TEXT", "m1.RPGLE|m1.TEXT", "CON|"},
                 {Warning(kDottedName, "TRAIL.", "")}},
        PlanCase{
            "Windows drops trailing dots, ignores letter case and skips devices",
            kWindows,
            {{"M1", "RPGLE", "Uno"}, {"NUL", "RPGLE", "Device"}},
            {"TRAIL", "TRAIL.", "M1", "m1", "CON", "NUL", "LPT1"},
            {"TRAIL|", "|", "M1.RPGLE|M1.TEXT", "|", "|", "|", "|"},
            {Warning(kFileTaken, "TRAIL.", "TRAIL.", "TRAIL"),
             Warning(kFileTaken, "m1", "m1.RPGLE", "M1"), Warning(kDeviceName, "CON", "CON"),
             Warning(kDeviceName, "NUL", "NUL.RPGLE"), Warning(kDeviceName, "LPT1", "LPT1")}}));

// A refused name does not throw here: the plan records the message with that member, and an
// accepted member gets an empty refusal.
TEST(MemberFilesPlanningRefusal, CarriesTheMessageOfTheUnsafeName) {
  const MemberFilesPlan plan = PlanMemberFiles({"ORD\tX", "A"}, {}, {}, {}, kPlatformFileNames);
  EXPECT_EQ(plan.members[0].refusal,
            "Member name \"ORD\tX\" refused: a local file name cannot hold a control character.");
  EXPECT_EQ(plan.members[1].refusal, "");
}

// The report streams, but its tables are held: a report that lists more than
// a source file can hold is refused with a message once they pass their
// bound, not swallowed as a missing report would be.
TEST_F(GetFilesPeer, AReportWhoseTablesPassTheirBoundIsRefused) {
  // The peer streams an endless-looking report, so the bound must be enforced while it arrives,
  // not after it has all been read.
  ScriptedPeer peer([](PeerSession& session) {
    UpToTheReport(session);
    BeginRetrieve(session, "RETR QTEMP/FILE1.FILE1");
    DataLink data = session.OpenData();
    std::string member_lines;
    // Each line is 68 bytes (40 blanks, ": MBR", 15 blanks, ORD001, CRLF), and the chunk grows to
    // 15421 lines, 1048628 bytes, just over 1 MiB.
    while (member_lines.size() < (1 << 20)) {
      member_lines += std::string(40, ' ') + ": MBR" + std::string(15, ' ') + "ORD001\r\n";
    }
    try {
      // 257 chunks add up to over 257 MiB; the 16 MiB bound is passed after about 17 of them, and
      // the client then closes its end.
      for (int i = 0; i <= 256; ++i) data.Send(member_lines);
    } catch (const std::exception&) {
      // The client closes its end once it has refused the report.
    }
    data.Close();
    // The 426 reply ends the aborted transfer, so the client's side of the dialogue can finish
    // before the session closes.
    session.Reply("426 Connection closed; transfer aborted.");
    session.WaitForClose();
  });
  EXPECT_THROW_MSG(Run(peer, {"M1"}), TooLargeError,
                   "The member report of DEVLIB/QRPGLESRC lists more than a source file can "
                   "hold: its tables pass 16 MiB.");
  connection_.Disconnect();
  // Finish lets the peer's script run to its end before the folder is checked.
  peer.Finish();
  EXPECT_FALSE(std::filesystem::exists(work_.Path() + "DEVLIB"));
}

// The substitute host is a Linux program that the Windows build of the tests
// cannot start (tests/support/host_sim.h is POSIX only).
#ifndef _WIN32

using testing::HostSim;
using testing::HostSimOptions;

// Against the substitute host with DEVLIB/QRPGLESRC seeded.
class GetFilesHost : public ::testing::Test {
 protected:
  // Each test starts with DEVLIB/QRPGLESRC seeded under the substitute host's root.
  void SetUp() override { testing::SeedSourceFile(host_.Root(), testing::SeedMembers()); }

  // connections sets how many connections the profile asks for; the refusal tests run with both 1
  // and 3.
  void Run(const Strings& members, int connections = 1) {
    ConnectionProfile login{host_.Address(), "DEVUSER", "SECRET"};
    login.connections = connections;
    GetFiles(run_, login, work_.Path(), "DEVLIB", "QRPGLESRC", members);
  }

  // The RETR lines of the transcript from its line from on.
  Strings Retrieved(std::size_t from = 0) const {
    // The whole transcript is read again on each call; from skips the lines of earlier runs of the
    // same test.
    const Strings lines = host_.TranscriptLines();
    Strings retrieved;
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (lines[i].starts_with("RETR ")) retrieved.push_back(lines[i]);
    }
    return retrieved;
  }

  // The substitute host accepts the one user DEVUSER with the password Run gives.
  HostSim host_{HostSimOptions{.users = {"DEVUSER:SECRET"}}};
  velmora::Run run_;
  TAS400Connection& connection_ = run_.Connection();
  TempDir work_;
};

struct UnsafeName {
  const char* label;
  std::string member;
  std::string message;
};

class GetFilesUnsafeName : public GetFilesHost, public ::testing::WithParamInterface<UnsafeName> {};

// A refused name in the middle of the list: not even the members before it
// are fetched, whatever the number of connections.
TEST_P(GetFilesUnsafeName, IsRefusedBeforeAnyMemberIsFetched) {
  // The same refusal must hold for a single connection and for three.
  for (int connections : {1, 3}) {
    SCOPED_TRACE(connections);
    // The transcript length is taken before each round, so the second round counts only its own
    // RETRs.
    const std::size_t before = host_.TranscriptLines().size();
    EXPECT_THROW_MSG(Run({"ORD001", GetParam().member, "CUSTBAL"}, connections), UnsafeNameError,
                     GetParam().message);
    EXPECT_EQ(FilesUnder(work_.Path()), Strings{});
    // The report's RETR is the only one: the name is refused after the report, before ORD001,
    // which comes before it in the list.
    EXPECT_EQ(Retrieved(before), Strings{"RETR QTEMP/FILE1.FILE1"});
  }
}

const std::string kSeparator = "a local file name cannot hold a path separator.";

// " .. " is trimmed first, so its message quotes ".."; each label becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Names, GetFilesUnsafeName,
    ::testing::Values(
        UnsafeName{"ParentBySlash", "../ESCAPE",
                   "Member name \"../ESCAPE\" refused: " + kSeparator},
        UnsafeName{"ParentByBackslash", "..\\ESCAPE",
                   "Member name \"..\\ESCAPE\" refused: " + kSeparator},
        UnsafeName{"Absolute", "/tmp/ESCAPE", "Member name \"/tmp/ESCAPE\" refused: " + kSeparator},
        UnsafeName{"Parent", " .. ",
                   "Member name \"..\" refused: a local file name cannot be \".\" or \"..\"."},
        UnsafeName{"Self", ".",
                   "Member name \".\" refused: a local file name cannot be \".\" or \"..\"."},
        UnsafeName{"Drive", "C:ESCAPE",
                   "Member name \"C:ESCAPE\" refused: a local file name cannot hold a drive "
                   "colon."},
        UnsafeName{"Control", "ORD\tX",
                   "Member name \"ORD\tX\" refused: a local file name cannot hold a control "
                   "character."}),
    [](const ::testing::TestParamInfo<UnsafeName>& info) { return std::string(info.param.label); });

TEST_F(GetFilesHost, ASourceTypeThatWouldLeaveTheFolderIsRefusedBeforeAnyMemberIsFetched) {
  std::vector<testing::SeedMember> members = testing::SeedMembers();
  // Index 1 of the seed is CUSTBAL, as the expected message shows; its type is given backslashes
  // and "..".
  members[1].type = "..\\..\\X";
  // The host is seeded again with the changed type on top of the seeding done in SetUp.
  testing::SeedSourceFile(host_.Root(), members);
  EXPECT_THROW_MSG(Run({"ORD001", "CUSTBAL"}), UnsafeNameError,
                   "Source type \"..\\..\\X\" of member CUSTBAL refused: a file extension cannot "
                   "hold a path separator.");
  EXPECT_EQ(FilesUnder(work_.Path()), Strings{});
  // As with unsafe member names, only the report was fetched before the type was refused.
  EXPECT_EQ(Retrieved(), Strings{"RETR QTEMP/FILE1.FILE1"});
}

#endif

}  // namespace
}  // namespace velmora

// Get Files and Put Files with source dates against the substitute host: the
// same sources as without and the host's numbers and dates in the companion;
// edited, added and deleted lines; renumbering; a host without RUNSQL; one
// connection or several. And against a scripted peer, the exact commands of
// a file whose lines the host refuses half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "operations/dated_member.h"
#include "operations/get_files.h"
#include "operations/list_failure.h"
#include "operations/put_files.h"
#include "operations/run.h"
#include "operations/source_sql.h"
#include "operations/source_stamp.h"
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
using testing::SeedMember;
using testing::TempDir;
using Strings = std::vector<std::string>;

// A member whose lines were written and changed on several days.
const SeedMember kEdited{"EDITME", "RPGLE", "Edited", "one\ntwo\nthree\nfour\nfive\n"};
// One stamp per line of kEdited: a six-digit number followed by the date part, the form Today()
// returns for today. Lines carry different date parts, so tests can tell which lines kept their
// old stamps.
const Strings kEditedStamps = {"000100190502", "000200190502", "000300211117", "000400211117",
                               "000500200101"};

std::string Today() {
  // Takes a stamp numbered 0 and dated today and drops its first six characters, leaving only the
  // date part. Tests append it to "000101" and the like to build expected stamps.
  return StampText({0, TodayDate()}).substr(6);
}

// Every file under folder, by path relative to it, with its bytes.
std::map<std::string, std::string> TreeUnder(const std::string& folder) {
  // Maps paths relative to folder, written with '/', to file bytes. Trees taken under two folders
  // can then be compared directly, and companions found by "/.velmora/dates/".
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      tree[std::filesystem::relative(entry.path(), folder).generic_string()] =
          testing::ReadFileBytes(entry.path().string());
    }
  }
  return tree;
}

std::size_t CountOf(const Strings& lines, std::string_view start) {
  // Counts the lines that begin with start; used on the host's transcript to count commands.
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(),
                    [&](const std::string& line) { return line.starts_with(start); }));
}

class SourceDatesFiles : public ::testing::Test {
 protected:
  // Options can be passed so a subclass can build the same fixture over a host without RUNSQL.
  explicit SourceDatesFiles(HostSimOptions options = {.users = {"DEVUSER:SECRET"}})
      : host_(std::move(options)) {}

  void SetUp() override {
    // The shared seed plus three members. TIGHT's two stamps leave no number between its lines,
    // and FULL's last line already has the highest number.
    std::vector<SeedMember> members = testing::SeedMembers();
    members.push_back(kEdited);
    members.push_back({"TIGHT", "RPGLE", "", "a\nb\n"});
    members.push_back({"FULL", "RPGLE", "", "last but one\nlast\n"});
    testing::SeedSourceFile(host_.Root(), members);
    // Stamps are given one per line of the seeded member, in line order.
    testing::SeedStamps(host_.Root(), "ORD001", {"000100190502", "000150000000"});
    testing::SeedStamps(host_.Root(), "EDITME", kEditedStamps);
    testing::SeedStamps(host_.Root(), "TIGHT", {"000100190502", "000101211117"});
    testing::SeedStamps(host_.Root(), "FULL", {"999998190502", "999999211117"});
    // The work folders that Get Files writes into.
    std::filesystem::create_directories(work_.Path() + "plain");
    std::filesystem::create_directories(work_.Path() + "work");
  }

  ConnectionProfile Login(bool dates, int connections = 1) const {
    // Every call logs in as the seeded user. Only the source-dates setting and the number of
    // connections vary between tests.
    ConnectionProfile login{host_.Address(), "DEVUSER", "SECRET"};
    login.source_dates = dates;
    login.connections = connections;
    return login;
  }

  GetFilesResult Get(const std::string& folder, const Strings& members, bool dates = true,
                     int connections = 1, const SyncOptions& options = {}) {
    // Writes into work_ plus folder for DEVLIB/QRPGLESRC and records every Progress event for
    // Warnings.
    return GetFiles(run_, Login(dates, connections), work_.Path() + folder, "DEVLIB", "QRPGLESRC",
                    members, options, [this](const Progress& event) { events_.push_back(event); });
  }

  PutFilesResult Put(const Strings& names, bool dates = true, int connections = 1,
                     const SyncOptions& options = {}) {
    // Names are file names in the member folder that Get wrote, turned into full paths by Local.
    Strings paths;
    for (const std::string& name : names) paths.push_back(Local(name));
    return PutFiles(run_, Login(dates, connections), paths, "DEVLIB", "QRPGLESRC", options,
                    [this](const Progress& event) { events_.push_back(event); });
  }

  // A local file of the member folder that Get Files wrote.
  std::string Local(const std::string& name) const {
    // Always under "work/", so Put sends what the dated Get wrote.
    return work_.Path() + "work/DEVLIB/QRPGLESRC/" + name;
  }

  std::string Companion(const std::string& name) const {
    // The companion sits in .velmora/dates/ under the same name as its source. As the expectations
    // show, each line is a stamp followed immediately by the source line.
    return testing::ReadFileBytes(work_.Path() + "work/DEVLIB/QRPGLESRC/.velmora/dates/" + name);
  }

  std::string HostText(const std::string& member) const {
    // The member's text as the simulated host holds it, with LF line ends.
    return testing::ReadFileBytes(host_.Root() + "DEVLIB/QRPGLESRC/" + member + ".MBR");
  }

  Strings Warnings(ProgressStep step) const {
    // Subjects of the events of one step in event order. events_ accumulates over every Get and
    // Put of the test.
    Strings subjects;
    for (const Progress& event : events_) {
      if (event.step == step) subjects.push_back(event.subject);
    }
    return subjects;
  }

  HostSim host_;
  velmora::Run run_;
  TempDir work_;
  // Shared by Get and Put, so warnings from both show up in one list.
  std::vector<Progress> events_;
};

TEST_F(SourceDatesFiles, GetFilesWritesTheSameSourcesAndTheHostsNumbersAndDatesBesideThem) {
  const Strings members{"ORD001", "EDITME", "NOTES"};
  // The plain Get runs first. At this point the transcript holds only its commands, so a Get
  // without dates sends no RUNSQL.
  Get("plain/", members, false);
  EXPECT_EQ(CountOf(host_.TranscriptLines(), "RCMD RUNSQL"), 0u);
  const GetFilesResult dated = Get("work/", members);
  std::map<std::string, std::string> sources = TreeUnder(work_.Path() + "work/");
  const std::map<std::string, std::string> plain = TreeUnder(work_.Path() + "plain/");
  std::map<std::string, std::string> companions;
  // Moves every companion out of sources. erase returns the next iterator, so the loop advances
  // only when nothing was removed.
  for (auto it = sources.begin(); it != sources.end();) {
    if (it->first.find("/.velmora/dates/") == std::string::npos) {
      ++it;
      continue;
    }
    companions.insert(*it);
    it = sources.erase(it);
  }
  // Apart from the companions, the dated tree matches the plain one byte for byte: source dates
  // leave the sources themselves unchanged.
  EXPECT_EQ(sources, plain);
  EXPECT_EQ(companions.size(), 3u);
  // Each stamp of kEditedStamps is followed directly by its line, with CRLF endings.
  EXPECT_EQ(Companion("EDITME.RPGLE"),
            "000100190502one\r\n000200190502two\r\n000300211117three\r\n000400211117four\r\n"
            "000500200101five\r\n");
  EXPECT_EQ(Companion("ORD001.RPGLE").substr(0, 12), "000100190502");
  EXPECT_EQ(dated.files.size(), 9u);  // three sources, their descriptions and companions
  EXPECT_EQ(Warnings(ProgressStep::kSourceDatesUnavailable), Strings{});
}

TEST_F(SourceDatesFiles, SeveralConnectionsFetchAndSendTheSame) {
  const Strings members{"ORD001", "EDITME", "CUSTBAL", "DATEUTIL"};
  // Three connections. Line two of EDITME is then edited locally before the Put.
  Get("work/", members, true, 3);
  const std::string edited = Companion("EDITME.RPGLE");
  testing::WriteFileBytes(Local("EDITME.RPGLE"), "one\r\nTWO\r\nthree\r\nfour\r\nfive\r\n");
  Put({"ORD001.RPGLE", "EDITME.RPGLE", "CUSTBAL.SQLRPGLE", "DATEUTIL.RPGLE"}, true, 3);
  // The edited line is numbered 000101, between 000100 and 000300, and dated today. Every other
  // line keeps its stamp.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "EDITME"),
            (Strings{"000100190502", "000101" + Today(), "000300211117", "000400211117",
                     "000500200101"}));
  // ORD001 was sent unchanged and keeps both its stamps.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "ORD001"), (Strings{"000100190502", "000150000000"}));
  // The companion is rewritten after the Put.
  EXPECT_NE(Companion("EDITME.RPGLE"), edited);
}

// Edit one line, add one, delete one: on the host every other line keeps its
// number and date; the edited and the added line are dated today and
// numbered between their neighbours.
TEST_F(SourceDatesFiles, PutFilesKeepsWhatDidNotChange) {
  Get("work/", {"EDITME"});
  // Line two is edited, "added" is inserted after three, and five is deleted.
  testing::WriteFileBytes(Local("EDITME.RPGLE"), "one\r\nTWO\r\nthree\r\nadded\r\nfour\r\n");
  const PutFilesResult result = Put({"EDITME.RPGLE"});
  EXPECT_EQ(result.members, Strings{"DEVLIB/QRPGLESRC.EDITME"});
  // The edited line follows 000100 as 000101 and the added line follows 000300 as 000301, both
  // dated today. The deleted line's stamp is gone.
  const Strings expected{"000100190502", "000101" + Today(), "000300211117", "000301" + Today(),
                         "000400211117"};
  EXPECT_EQ(testing::HostStamps(host_.Root(), "EDITME"), expected);
  // The host holds LF line ends, although the local file uses CRLF.
  EXPECT_EQ(HostText("EDITME"), "one\nTWO\nthree\nadded\nfour\n");
  // The companion is what the host now holds; the type and text are kept.
  EXPECT_EQ(Companion("EDITME.RPGLE"), expected[0] + "one\r\n" + expected[1] + "TWO\r\n" +
                                           expected[2] + "three\r\n" + expected[3] + "added\r\n" +
                                           expected[4] + "four\r\n");
  // file.json still holds the member's type and text as seeded.
  EXPECT_NE(testing::ReadFileBytes(host_.Root() + "DEVLIB/QRPGLESRC/file.json")
                .find(R"("EDITME": {"srctype": "RPGLE", "text": "Edited")"),
            std::string::npos);
  // Room was found between neighbours, so no renumbering was needed.
  EXPECT_EQ(Warnings(ProgressStep::kRenumbered), Strings{});
  // The same again changes nothing.
  Put({"EDITME.RPGLE"});
  // An unchanged file sent again keeps every stamp: no line is redated.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "EDITME"), expected);
}

// The companions and the record of what was written share the state folder:
// a companion is never a local edit or a file to send, and a dated upload
// never later looks like a change on the host.
TEST_F(SourceDatesFiles, CompanionsAndTheRecordOfWhatWasWrittenKeepApart) {
  const SyncOptions changed_only{.changed_only = true};
  Get("work/", {"ORD001", "EDITME"});
  // Right after the first Get nothing is fetched, and both members count as up to date.
  const GetFilesResult again = Get("work/", {"ORD001", "EDITME"}, true, 1, changed_only);
  EXPECT_EQ(again.member_count, 0);
  EXPECT_EQ(again.up_to_date_count, 2);
  EXPECT_EQ(again.skipped_count, 0);

  const std::string companion = Companion("EDITME.RPGLE");
  testing::WriteFileBytes(Local("EDITME.RPGLE"), "one\r\nTWO\r\nthree\r\nfour\r\nfive\r\n");
  // The local edit of EDITME is kept and warned of, and the member is counted as skipped.
  const GetFilesResult kept = Get("work/", {"ORD001", "EDITME"}, true, 1, changed_only);
  EXPECT_EQ(kept.member_count, 0);
  EXPECT_EQ(kept.skipped_count, 1);
  EXPECT_EQ(Warnings(ProgressStep::kLocalEditKept), Strings{"EDITME"});
  // The companion is not rewritten while the local edit is kept.
  EXPECT_EQ(Companion("EDITME.RPGLE"), companion);

  // Only the edited EDITME is sent. ORD001 counts as up to date.
  const PutFilesResult sent = Put({"ORD001.RPGLE", "EDITME.RPGLE"}, true, 1, changed_only);
  EXPECT_EQ(sent.members, Strings{"DEVLIB/QRPGLESRC.EDITME"});
  EXPECT_EQ(sent.up_to_date_count, 1);
  EXPECT_EQ(testing::HostStamps(host_.Root(), "EDITME")[1], "000101" + Today());
  EXPECT_NE(Companion("EDITME.RPGLE"), companion);

  // After the dated upload both members are up to date again, and no host change is warned of.
  const GetFilesResult after = Get("work/", {"ORD001", "EDITME"}, true, 1, changed_only);
  EXPECT_EQ(after.member_count, 0);
  EXPECT_EQ(after.up_to_date_count, 2);
  EXPECT_EQ(Warnings(ProgressStep::kHostChangeKept), Strings{});
}

TEST_F(SourceDatesFiles, NoRoomBetweenOneAndOneOhOneRenumbersWithTheDatesKept) {
  // TIGHT's lines are numbered 000100 and 000101, so a line inserted between them has no free
  // number.
  Get("work/", {"TIGHT"});
  testing::WriteFileBytes(Local("TIGHT.RPGLE"), "a\r\nbetween\r\nb\r\n");
  Put({"TIGHT.RPGLE"});
  // The member is renumbered in steps of 000100. The old lines keep their date parts, and only the
  // new line is dated today.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "TIGHT"),
            (Strings{"000100190502", "000200" + Today(), "000300211117"}));
  // The renumbering is reported once, under the file name.
  EXPECT_EQ(Warnings(ProgressStep::kRenumbered), Strings{"TIGHT.RPGLE"});
}

TEST_F(SourceDatesFiles, ALineAddedAfter9999_99Renumbers) {
  Get("work/", {"FULL"});
  testing::WriteFileBytes(Local("FULL.RPGLE"), "last but one\r\nlast\r\nafter\r\n");
  // After 999999 there is no higher number, so this member is renumbered in the same way.
  Put({"FULL.RPGLE"});
  EXPECT_EQ(testing::HostStamps(host_.Root(), "FULL"),
            (Strings{"000100190502", "000200211117", "000300" + Today()}));
  EXPECT_EQ(Warnings(ProgressStep::kRenumbered), Strings{"FULL.RPGLE"});
}

TEST_F(SourceDatesFiles, AFileWithoutACompanionGetsWhatTheHostWouldGiveIt) {
  testing::WriteFileBytes(Local("NEWPGM.RPGLE"), "first\r\nsecond\r\n");
  testing::WriteFileBytes(Local("EMPTY.RPGLE"), "");
  // NEWPGM has no companion, so every line is dated today and numbered from 000100 in steps of
  // 000100.
  Put({"NEWPGM.RPGLE", "EMPTY.RPGLE"});
  EXPECT_EQ(testing::HostStamps(host_.Root(), "NEWPGM"),
            (Strings{"000100" + Today(), "000200" + Today()}));
  // An empty file gives an empty member and an empty companion.
  EXPECT_EQ(HostText("EMPTY"), "");
  EXPECT_EQ(Companion("EMPTY.RPGLE"), "");
}

TEST_F(SourceDatesFiles, DamagedCompanionLinesAreWarnedOfAndTheirLinesDatedToday) {
  Get("work/", {"EDITME"});
  testing::WriteFileBytes(work_.Path() + "work/DEVLIB/QRPGLESRC/.velmora/dates/EDITME.RPGLE",
                          "000100190502one\r\nGARBLED two\r\n000300211117three\r\n");
  testing::WriteFileBytes(Local("EDITME.RPGLE"), "one\r\ntwo\r\nthree\r\n");
  Put({"EDITME.RPGLE"});
  // Line "two" is unchanged, yet it gets today's date and a number between its neighbours, since
  // its old stamp could not be read.
  EXPECT_EQ(testing::HostStamps(host_.Root(), "EDITME"),
            (Strings{"000100190502", "000101" + Today(), "000300211117"}));
  ASSERT_EQ(Warnings(ProgressStep::kCompanionDamaged), Strings{"EDITME.RPGLE"});
}

TEST_F(SourceDatesFiles, AMissingSourceFileIsCreatedBeforeTheMembersAreCopiedIntoIt) {
  testing::WriteFileBytes(Local("NEWPGM.RPGLE"), "first\r\n");
  // The library and file do not exist on the host yet.
  PutFiles(run_, Login(true), {Local("NEWPGM.RPGLE")}, "NEWLIB", "QNEWSRC");
  // Exactly one CRTSRCPF is sent. The new member's stamp then lands in the created file.
  EXPECT_EQ(CountOf(host_.TranscriptLines(), "RCMD CRTSRCPF FILE(NEWLIB/QNEWSRC) RCDLEN(112)"), 1u);
  EXPECT_EQ(testing::ReadFileBytes(host_.Root() + "NEWLIB/QNEWSRC/NEWPGM.SEQ"),
            "000100" + Today() + "\n");
}

// Without the setting a companion changes nothing: the host resequences and
// redates the member as a plain transfer does.
TEST_F(SourceDatesFiles, WithoutTheSettingTheDialogueIsThePlainOne) {
  testing::WriteFileBytes(Local("EDITME.RPGLE"), "one\r\ntwo\r\n");
  testing::WriteFileBytes(work_.Path() + "work/DEVLIB/QRPGLESRC/.velmora/dates/EDITME.RPGLE",
                          "000100190502one\r\n000200190502two\r\n");
  // Dates are off even though a companion exists for EDITME.
  Put({"EDITME.RPGLE"}, false);
  const Strings put = host_.TranscriptLines();
  // No RUNSQL and a single STOR. Every stamp's date part is today, since the host restamps the
  // member.
  EXPECT_EQ(CountOf(put, "RCMD RUNSQL"), 0u);
  EXPECT_EQ(CountOf(put, "STOR DEVLIB/QRPGLESRC.EDITME"), 1u);
  for (const std::string& stamp : testing::HostStamps(host_.Root(), "EDITME")) {
    EXPECT_EQ(stamp.substr(6), Today());
  }
}

class SourceDatesWithoutRunsql : public SourceDatesFiles {
 protected:
  // The simulator is started with no_runsql, so it refuses RUNSQL commands.
  SourceDatesWithoutRunsql()
      : SourceDatesFiles(HostSimOptions{.users = {"DEVUSER:SECRET"}, .no_runsql = true}) {}
};

TEST_F(SourceDatesWithoutRunsql, GetFilesWarnsOnceAndWritesTheSourcesWithoutCompanions) {
  // The plain Get runs first to give a tree for comparison.
  Get("plain/", {"ORD001", "EDITME"}, false);
  Get("work/", {"ORD001", "EDITME"});
  const Strings warnings = Warnings(ProgressStep::kSourceDatesUnavailable);
  // One warning for the whole Get, even though two members were fetched.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(
      warnings[0].starts_with("the host did not run RUNSQL: Error occurred on command RUNSQL"))
      << warnings[0];
  EXPECT_NE(warnings[0].find("CPD0030: Command RUNSQL in library *LIBL not found."),
            std::string::npos);
  // Without RUNSQL no companion is written and the tree equals the plain one.
  EXPECT_EQ(TreeUnder(work_.Path() + "work/"), TreeUnder(work_.Path() + "plain/"));
}

TEST_F(SourceDatesWithoutRunsql, PutFilesSendsNothingForTheFileAndSaysHowToGoWithoutDates) {
  testing::WriteFileBytes(Local("EDITME.RPGLE"), "changed\r\n");
  // The transcript's size before the Put, so only the Put's own commands are counted below.
  const std::size_t before = host_.TranscriptLines().size();
  try {
    Put({"EDITME.RPGLE"});
    // ADD_FAILURE rather than FAIL, so the transcript checks after the try still run.
    ADD_FAILURE() << "no failure";
  } catch (const ItemFailedError& stopped) {
    EXPECT_EQ(stopped.At(), "EDITME.RPGLE");
    // Done is 0: the refused file is the first one, so nothing was sent before it.
    EXPECT_EQ(stopped.Done(), 0u);
    const std::string message = stopped.what();
    EXPECT_TRUE(
        message.starts_with("EDITME.RPGLE was not sent: its source dates cannot be kept, "
                            "since the host did not run RUNSQL: Error occurred"))
        << message;
    EXPECT_TRUE(message.ends_with(
        "CPF0006: Errors occurred in command. Nothing was sent for it; to send it without its "
        "dates, untick \"Date sorgente\" on the AS400 tab (DateSorgente=0 in Velmora.ini, "
        "--no-source-dates for velmora-cli)."))
        << message;
  }
  const Strings lines = host_.TranscriptLines();
  const Strings put(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
  // No STOR, CRTSRCPF or CHGPFM was sent, and the host member keeps its seeded text.
  EXPECT_EQ(CountOf(put, "STOR "), 0u);
  EXPECT_EQ(CountOf(put, "RCMD CRTSRCPF"), 0u);
  EXPECT_EQ(CountOf(put, "RCMD CHGPFM"), 0u);
  EXPECT_EQ(HostText("EDITME"), "one\ntwo\nthree\nfour\nfive\n");
}

// The host refuses the INSERT into QTEMP: no CPYF goes, the member is as it
// was, and the companion too.
TEST(SourceDatesDialogue, AFailureHalfWayLeavesTheMemberAndTheCompanionAsTheyWere) {
  TempDir local;
  // The source has a new second line. The companion stamps only its first line, "kept".
  local.Write("src/A.RPGLE", "kept\r\nnew\r\n");
  local.Write("src/.velmora/dates/A.RPGLE", "000100190502kept\r\n");
  const SourceShape shape{100, 280};
  // The peer checks each command in the order given. The three Expects before their three Replies
  // show the client sends the drop, create-table and create-copy commands before it reads their
  // replies.
  ScriptedPeer peer([&](PeerSession& session) {
    session.Login();
    session.Expect("RCMD CRTLIB LIB(DEVLIB)");
    session.Reply("250 Command CRTLIB successful.");
    session.Expect("RCMD " + ShapeQueryCommand("DEVLIB", "QRPGLESRC"));
    session.Reply("250 Command RUNSQL successful.");
    session.Expect("TYPE A");
    session.Reply("200 Representation type is ASCII nonprint.");
    session.ExpectPort();
    session.Expect("RETR QTEMP/VLMC.VLMC");
    session.Reply("150 Retrieving member VLMC in file VLMC in library QTEMP.");
    {
      testing::DataLink data = session.OpenData();
      data.Send("0010000280\r\n");
      data.Close();
    }
    session.Reply("250 File transfer completed successfully.");
    session.Expect("RCMD " + DropTableCommand(kShapeTable));
    session.Expect("RCMD " + CreateUploadTableCommand(shape));
    session.Expect("RCMD " + CreateSourceCopyCommand(shape));
    session.Reply("250 Command RUNSQL successful.");
    session.Reply("250 Command RUNSQL successful.");
    session.Reply("250 Command CRTSRCPF successful.");
    // The rows the client tries to insert: "kept" with its old stamp and "new" numbered 000101 and
    // dated today. The helper makes the host refuse this insert.
    testing::RefuseDatedInsert(session, "000100190502kept\r\n000101" + Today() + "new\r\n");
  });
  velmora::Run run;
  ConnectionProfile login{peer.Address(), "devuser", "secret"};
  login.source_dates = true;
  // The message says the member was left as it was and carries the host's own error text.
  EXPECT_THROW_MSG(PutFiles(run, login, {local.Path() + "src/A.RPGLE"}, "DEVLIB", "QRPGLESRC"),
                   ItemFailedError,
                   "A.RPGLE was not sent with its source dates, and the member on the host is as "
                   "it was: Error occurred on command RUNSQL. SQL0913: Row or object VLMS in QTEMP "
                   "type *FILE in use.");
  // The connection is ended first, so the peer's session is over before its outcome is checked.
  run.Connection().Disconnect();
  EXPECT_PEER_OK(peer);
  // The failed send leaves the companion unchanged.
  EXPECT_EQ(local.Read("src/.velmora/dates/A.RPGLE"), "000100190502kept\r\n");
}

}  // namespace
}  // namespace velmora

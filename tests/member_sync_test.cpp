// Which side changed, end to end through velmora-cli and the substitute
// host: a folder fetched, then a local edit, a change on the host, a member
// new on the host and a local file new in the folder; what status says of
// each, and what Get Files and Put Files then fetch, send and keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source_file_seed.h"
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;
using Strings = std::vector<std::string>;

constexpr char kFolder[] = "DEVLIB/QRPGLESRC/";

class MemberSync : public ::testing::Test {
 protected:
  MemberSync() : host_(HostSimOptions{.users = {"DEVUSER:Secret1"}}) {
    testing::SeedSourceFile(host_.Root(), {{"SAME", "RPGLE", "Unchanged", "S1\nS2\n"},
                                           {"EDITED", "RPGLE", "Edited here", "E1\nE2\n"},
                                           {"HOSTCHG", "RPGLE", "Changed there", "H1\nH2\n"}});
    host_.Touch("DEVLIB/QRPGLESRC.SAME", "2026-03-01T08:00:00");
    host_.Touch("DEVLIB/QRPGLESRC.EDITED", "2026-03-02T09:00:00");
    host_.Touch("DEVLIB/QRPGLESRC.HOSTCHG", "2026-03-03T10:00:00");
    const ProgramResult fetched = Cli(work_, {"getfiles", "DEVLIB", "QRPGLESRC", "*ALL"});
    EXPECT_EQ(fetched.exit_code, 0) << fetched.err;
    // Since then: an edit here, a colleague's change and a new member there,
    // a new local file here.
    work_.Write(std::string(kFolder) + "EDITED.RPGLE", "E1\r\nE2 edited\r\n");
    colleague_.Write("HOSTCHG.RPGLE", "H1\r\nH2\r\nH3 theirs\r\n");
    colleague_.Write("NEWMBR.RPGLE", "N1\r\n");
    const ProgramResult sent =
        Cli(colleague_, {"putfiles", "DEVLIB", "QRPGLESRC", colleague_.Path() + "HOSTCHG.RPGLE",
                         colleague_.Path() + "NEWMBR.RPGLE"});
    EXPECT_EQ(sent.exit_code, 0) << sent.err;
    host_.Touch("DEVLIB/QRPGLESRC.HOSTCHG", "2026-04-01T11:30:00");
    host_.Touch("DEVLIB/QRPGLESRC.NEWMBR", "2026-04-02T12:00:00");
    work_.Write(std::string(kFolder) + "LOCAL.RPGLE", "L1\r\n");
    before_ = host_.TranscriptLines().size();
  }

  ProgramResult Cli(const TempDir& work, const Strings& command) const {
    Strings args = {"--host", host_.Address(), "--user", "DEVUSER", "--work-dir", work.Path()};
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}});
  }
  ProgramResult Cli(const Strings& command) const { return Cli(work_, command); }

  std::string Local(const std::string& name) const { return work_.Read(kFolder + name); }
  std::string Path(const std::string& name) const { return work_.Path() + kFolder + name; }
  std::string Member(const std::string& name) const {
    return testing::ReadFileBytes(host_.Root() + kFolder + name + ".MBR");
  }

  // The members the host sent (RETR) or received (STOR) since the setup.
  Strings Moved(const std::string& command) const {
    const Strings lines = host_.TranscriptLines();
    const std::string prefix = command + " DEVLIB/QRPGLESRC.";
    Strings members;
    for (std::size_t i = before_; i < lines.size(); ++i) {
      if (lines[i].starts_with(prefix)) members.push_back(lines[i].substr(prefix.size()));
    }
    return members;
  }

  HostSim host_;
  TempDir work_;
  TempDir colleague_;
  std::size_t before_ = 0;
};

TEST_F(MemberSync, StatusGivesEachMembersState) {
  const ProgramResult status = Cli({"status", "DEVLIB", "QRPGLESRC"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.out,
            "modificato in locale\tEDITED\tEDITED.RPGLE\t2026-03-02 09:00:00\n"
            "modificato sull'host\tHOSTCHG\tHOSTCHG.RPGLE\t2026-04-01 11:30:00\n"
            "solo sull'host\tNEWMBR\t\t2026-04-02 12:00:00\n"
            "uguale\tSAME\tSAME.RPGLE\t2026-03-01 08:00:00\n"
            "solo in locale\tLOCAL\tLOCAL.RPGLE\t\n");
  EXPECT_EQ(status.err.find("Warning"), std::string::npos) << status.err;

  // Without the report there are no states to tell.
  const ProgramResult missing = Cli({"status", "DEVLIB", "NOSUCHSRC"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("Member descriptions not available: "), std::string::npos)
      << missing.err;
}

// Get Files of every member keeps the local edit, warning of it, and fetches
// the rest.
TEST_F(MemberSync, GetFilesKeepsTheLocalEditAndFetchesTheRest) {
  const ProgramResult result = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "*ALL"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Moved("RETR"), (Strings{"HOSTCHG", "NEWMBR", "SAME"}));
  EXPECT_EQ(Local("EDITED.RPGLE"), "E1\r\nE2 edited\r\n");
  EXPECT_EQ(Local("HOSTCHG.RPGLE"), "H1\r\nH2\r\nH3 theirs\r\n");
  EXPECT_EQ(Local("NEWMBR.RPGLE"), "N1\r\n");
  EXPECT_NE(result.err.find("Warning: EDITED not fetched: its local file EDITED.RPGLE changed "
                            "since it was fetched (modificato in locale); --overwrite replaces "
                            "it\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("(3 members, 6 files, 1 skipped)\n"), std::string::npos) << result.err;
  const ProgramResult status = Cli({"status", "DEVLIB", "QRPGLESRC"});
  EXPECT_EQ(status.out,
            "modificato in locale\tEDITED\tEDITED.RPGLE\t2026-03-02 09:00:00\n"
            "uguale\tHOSTCHG\tHOSTCHG.RPGLE\t2026-04-01 11:30:00\n"
            "uguale\tNEWMBR\tNEWMBR.RPGLE\t2026-04-02 12:00:00\n"
            "uguale\tSAME\tSAME.RPGLE\t2026-03-01 08:00:00\n"
            "solo in locale\tLOCAL\tLOCAL.RPGLE\t\n");
}

// With --changed-only only what changed on the host and what is new there
// is fetched; the local edit is kept all the same.
TEST_F(MemberSync, ChangedOnlyFetchesOnlyTheHostsChanges) {
  const ProgramResult result = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "*ALL", "--changed-only"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Moved("RETR"), (Strings{"HOSTCHG", "NEWMBR"}));
  EXPECT_EQ(Local("EDITED.RPGLE"), "E1\r\nE2 edited\r\n");
  EXPECT_NE(result.err.find("(2 members, 4 files, 1 skipped, 1 already up to date)\n"),
            std::string::npos)
      << result.err;
}

// A member fetched without its source dates has none to keep: with dates
// turned on, --changed-only fetches it although it is the same on both
// sides, so that its companion is there for Put Files.
TEST_F(MemberSync, ChangedOnlyWithDatesFetchesTheDatesNotYetHere) {
  const ProgramResult first =
      Cli({"--source-dates", "getfiles", "DEVLIB", "QRPGLESRC", "*ALL", "--changed-only"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  for (const char* name : {"SAME.RPGLE", "HOSTCHG.RPGLE", "NEWMBR.RPGLE"}) {
    EXPECT_TRUE(work_.Exists(std::string(kFolder) + ".velmora/dates/" + name)) << name;
  }
  EXPECT_FALSE(work_.Exists(std::string(kFolder) + ".velmora/dates/EDITED.RPGLE"));
  EXPECT_EQ(Local("EDITED.RPGLE"), "E1\r\nE2 edited\r\n");
  EXPECT_NE(first.err.find("(3 members, 9 files, 1 skipped, 0 already up to date)\n"),
            std::string::npos)
      << first.err;

  // Once they are here, the member the same on both sides is up to date.
  const ProgramResult again =
      Cli({"--source-dates", "getfiles", "DEVLIB", "QRPGLESRC", "*ALL", "--changed-only"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find("(0 members, 0 files, 1 skipped, 3 already up to date)\n"),
            std::string::npos)
      << again.err;
}

// Put Files refuses the member changed on the host and sends the local edit,
// which then reads as the same on both sides.
TEST_F(MemberSync, PutFilesKeepsTheHostsChangeAndSendsTheLocalEdit) {
  const ProgramResult result =
      Cli({"putfiles", "DEVLIB", "QRPGLESRC", Path("EDITED.RPGLE"), Path("HOSTCHG.RPGLE")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Moved("STOR"), Strings{"EDITED"});
  EXPECT_EQ(Member("EDITED"), "E1\nE2 edited\n");
  EXPECT_EQ(Member("HOSTCHG"), "H1\nH2\nH3 theirs\n");
  EXPECT_NE(result.err.find("Warning: HOSTCHG.RPGLE not sent: its member changed on the host "
                            "since it was fetched (modificato sull'host); --overwrite replaces "
                            "it\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("(1 members, 1 skipped)\n"), std::string::npos) << result.err;
  // The record took the host's facts after the upload: the member sent is
  // the same on both sides, not changed on the host.
  const ProgramResult status = Cli({"status", "DEVLIB", "QRPGLESRC"});
  EXPECT_TRUE(status.out.starts_with("uguale\tEDITED\tEDITED.RPGLE\t")) << status.out;
  EXPECT_NE(status.out.find("\nmodificato sull'host\tHOSTCHG\t"), std::string::npos) << status.out;
}

// --changed-only sends only the files changed here and the new ones.
TEST_F(MemberSync, PutFilesChangedOnlySendsOnlyTheLocalChanges) {
  const ProgramResult result = Cli({"putfiles", "DEVLIB", "QRPGLESRC", Path("SAME.RPGLE"),
                                    Path("EDITED.RPGLE"), Path("LOCAL.RPGLE"), "--changed-only"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Moved("STOR"), (Strings{"EDITED", "LOCAL"}));
  EXPECT_NE(result.err.find("(2 members, 1 already up to date)\n"), std::string::npos)
      << result.err;
}

// The keys of Velmora.ini turn the flags on; a value they do not allow stops
// before connecting.
TEST_F(MemberSync, SettingsKeysTurnTheFlagsOn) {
  work_.Write("Velmora.ini", "[PARAMS]\r\nSoloModificati=1\r\n");
  const ProgramResult changed = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "*ALL"});
  ASSERT_EQ(changed.exit_code, 0) << changed.err;
  EXPECT_EQ(Moved("RETR"), (Strings{"HOSTCHG", "NEWMBR"}));

  work_.Write("Velmora.ini", "[PARAMS]\r\nSovrascrivi=1\r\nSoloModificatiDest=1\r\n");
  const std::size_t sent_before = Moved("STOR").size();
  const ProgramResult put =
      Cli({"putfiles", "DEVLIB", "QRPGLESRC", Path("SAME.RPGLE"), Path("EDITED.RPGLE")});
  ASSERT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(Moved("STOR").size(), sent_before + 1);
  EXPECT_EQ(Member("EDITED"), "E1\nE2 edited\n");

  work_.Write("Velmora.ini", "[PARAMS]\r\nSovrascrivi=yes\r\n");
  const std::size_t lines = host_.TranscriptLines().size();
  const ProgramResult refused = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "*ALL"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("Sovrascrivi=yes is not allowed; Sovrascrivi takes 0 or 1."),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(host_.TranscriptLines().size(), lines);
}

// --overwrite replaces the other side's change both ways.
TEST_F(MemberSync, OverwriteReplacesTheOtherSidesChange) {
  const ProgramResult got = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "EDITED", "--overwrite"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(Local("EDITED.RPGLE"), "E1\r\nE2\r\n");
  work_.Write(std::string(kFolder) + "HOSTCHG.RPGLE", "mine\r\n");
  const ProgramResult put =
      Cli({"putfiles", "DEVLIB", "QRPGLESRC", Path("HOSTCHG.RPGLE"), "--overwrite"});
  ASSERT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(Member("HOSTCHG"), "mine\n");
  EXPECT_EQ(got.err.find("Warning"), std::string::npos) << got.err;
  EXPECT_EQ(put.err.find("Warning"), std::string::npos) << put.err;
}

// A damaged record is a warning and counts as none: every local file is
// sconosciuto, and Get Files keeps the one that differs from the host.
TEST_F(MemberSync, DamagedRecordCountsAsNone) {
  work_.Write(std::string(kFolder) + ".velmora/record",
              "velmora-record 1 DEVLIB/QRPGLESRC\nSAME\n");
  const ProgramResult status = Cli({"status", "DEVLIB", "QRPGLESRC"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.out,
            "sconosciuto\tEDITED\tEDITED.RPGLE\t2026-03-02 09:00:00\n"
            "sconosciuto\tHOSTCHG\tHOSTCHG.RPGLE\t2026-04-01 11:30:00\n"
            "solo sull'host\tNEWMBR\t\t2026-04-02 12:00:00\n"
            "sconosciuto\tSAME\tSAME.RPGLE\t2026-03-01 08:00:00\n"
            "solo in locale\tLOCAL\tLOCAL.RPGLE\t\n");
  const std::string warning = "Warning: the record " + Path(".velmora/record") +
                              " is damaged or not Velmora's: taken as no record, every local "
                              "file is sconosciuto\n";
  EXPECT_NE(status.err.find(warning), std::string::npos) << status.err;

  // Each local file without a record is compared once its member is in:
  // kept where it differs, replaced where it is the same.
  const ProgramResult result = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "*ALL"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
  EXPECT_EQ(Moved("RETR"), (Strings{"EDITED", "HOSTCHG", "NEWMBR", "SAME"}));
  EXPECT_EQ(Local("EDITED.RPGLE"), "E1\r\nE2 edited\r\n");
  EXPECT_EQ(Local("HOSTCHG.RPGLE"), "H1\r\nH2\r\n");
  EXPECT_NE(result.err.find("Warning: EDITED not written: its local file EDITED.RPGLE has no "
                            "record and differs from the host's member; --overwrite replaces "
                            "it\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("(2 members, 4 files, 2 skipped)\n"), std::string::npos) << result.err;
  const ProgramResult after = Cli({"status", "DEVLIB", "QRPGLESRC"});
  EXPECT_EQ(after.out,
            "sconosciuto\tEDITED\tEDITED.RPGLE\t2026-03-02 09:00:00\n"
            "sconosciuto\tHOSTCHG\tHOSTCHG.RPGLE\t2026-04-01 11:30:00\n"
            "uguale\tNEWMBR\tNEWMBR.RPGLE\t2026-04-02 12:00:00\n"
            "uguale\tSAME\tSAME.RPGLE\t2026-03-01 08:00:00\n"
            "solo in locale\tLOCAL\tLOCAL.RPGLE\t\n");
}

// A description edited locally is kept by Get Files, which still fetches
// the member's source, until Put Files has sent it or --overwrite replaces
// it; the others are written as the host has them.
TEST_F(MemberSync, GetFilesKeepsADescriptionEditedLocally) {
  work_.Write(std::string(kFolder) + "SAME.TEXT", "Mine now\r\n");
  const ProgramResult kept = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "SAME", "HOSTCHG"});
  ASSERT_EQ(kept.exit_code, 0) << kept.err;
  EXPECT_EQ(Moved("RETR"), (Strings{"SAME", "HOSTCHG"}));
  EXPECT_EQ(Local("SAME.TEXT"), "Mine now\r\n");
  // The colleague's upload left a blank description, which comes in.
  EXPECT_EQ(Local("HOSTCHG.TEXT"), "\r\n");
  EXPECT_NE(kept.err.find("Warning: description of SAME not written: its local file SAME.TEXT "
                          "changed since it was fetched; --overwrite replaces it\n"),
            std::string::npos)
      << kept.err;
  EXPECT_NE(kept.err.find("(2 members, 3 files)\n"), std::string::npos) << kept.err;

  // Kept again on the next run: the record still knows the one fetched.
  const ProgramResult again = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "SAME"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Local("SAME.TEXT"), "Mine now\r\n");
  EXPECT_NE(again.err.find("Warning: description of SAME not written"), std::string::npos)
      << again.err;

  // Sent, it is the host's, and the next fetch writes it without a word.
  const ProgramResult sent = Cli({"putfiles", "DEVLIB", "QRPGLESRC", Path("SAME.RPGLE")});
  ASSERT_EQ(sent.exit_code, 0) << sent.err;
  const ProgramResult fetched = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "SAME"});
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  EXPECT_EQ(Local("SAME.TEXT"), "Mine now\r\n");
  EXPECT_EQ(fetched.err.find("Warning"), std::string::npos) << fetched.err;

  work_.Write(std::string(kFolder) + "SAME.TEXT", "Mine again\r\n");
  const ProgramResult overwritten = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "SAME", "--overwrite"});
  ASSERT_EQ(overwritten.exit_code, 0) << overwritten.err;
  EXPECT_EQ(Local("SAME.TEXT"), "Mine now\r\n");
  EXPECT_EQ(overwritten.err.find("Warning"), std::string::npos) << overwritten.err;
}

// A record written before descriptions were recorded does not know them: a
// local description that is the host's is written, and the record knows it
// from then on; one that is not (here the colleague blanked it on the host)
// is kept, as it would be were it a local edit.
TEST_F(MemberSync, RecordWithoutDescriptionDigestsKeepsOnesThatDiffer) {
  const std::string record_path = std::string(kFolder) + ".velmora/record";
  // Each entry without its last field, the description's digest.
  std::string old_record;
  std::istringstream record(work_.Read(record_path));
  for (std::string line; std::getline(record, line);) {
    if (std::count(line.begin(), line.end(), '\t') == 6) line.erase(line.rfind('\t'));
    old_record += line + "\n";
  }
  work_.Write(record_path, old_record);
  const ProgramResult result = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "SAME", "HOSTCHG"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("Warning: the record"), std::string::npos) << result.err;
  EXPECT_EQ(Local("HOSTCHG.TEXT"), "Changed there\r\n");
  const std::string warning =
      "Warning: description of HOSTCHG not written: its local file HOSTCHG.TEXT has no record "
      "and differs from the host's description; --overwrite replaces it\n";
  EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("description of SAME"), std::string::npos) << result.err;

  work_.Write(std::string(kFolder) + "SAME.TEXT", "Mine now\r\n");
  const ProgramResult again = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "SAME", "HOSTCHG"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find(warning), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("Warning: description of SAME not written: its local file SAME.TEXT "
                           "changed since it was fetched"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(Local("SAME.TEXT"), "Mine now\r\n");
}

// A member whose source is replaced is in the record even when a later
// step for it fails: the description Get Files cannot write (a folder is in
// its place), the companion Put Files with source dates cannot rewrite.
// What the record says is then true of both sides, and status does not
// call the member changed locally.
TEST_F(MemberSync, AMemberReplacedBeforeALateFailureIsRecorded) {
  std::filesystem::remove(Path("HOSTCHG.TEXT"));
  std::filesystem::create_directory(Path("HOSTCHG.TEXT"));
  const ProgramResult got = Cli({"getfiles", "DEVLIB", "QRPGLESRC", "HOSTCHG"});
  EXPECT_EQ(got.exit_code, 1) << got.err;
  EXPECT_EQ(Local("HOSTCHG.RPGLE"), "H1\r\nH2\r\nH3 theirs\r\n");

  work_.Write(std::string(kFolder) + "SAME.RPGLE", "S1\r\nS2 mine\r\n");
  std::filesystem::create_directories(Path(".velmora/dates/SAME.RPGLE"));
  const ProgramResult put =
      Cli({"--source-dates", "putfiles", "DEVLIB", "QRPGLESRC", Path("SAME.RPGLE")});
  EXPECT_EQ(put.exit_code, 1) << put.err;
  EXPECT_EQ(Member("SAME"), "S1\nS2 mine\n");

  const ProgramResult status = Cli({"status", "DEVLIB", "QRPGLESRC"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  EXPECT_NE(status.out.find("\nuguale\tHOSTCHG\tHOSTCHG.RPGLE\t"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("\nuguale\tSAME\tSAME.RPGLE\t"), std::string::npos) << status.out;
}

// The host ends the session under Put Files at its second file: the first
// went whole, and the record has it with the host's facts as a report read
// on a new session gives them, so it is the same on both sides, not
// changed on the host.
TEST(MemberSyncBrokenRun, FilesSentBeforeTheSessionEndedAreRecordedAsSent) {
  HostSim host(
      HostSimOptions{.users = {"DEVUSER:Secret1"}, .ended_at_stor = {"DEVLIB/QRPGLESRC.SECOND"}});
  testing::SeedSourceFile(host.Root(),
                          {{"FIRST", "RPGLE", "", "F1\n"}, {"SECOND", "RPGLE", "", "S1\n"}});
  TempDir work;
  const auto cli = [&](const Strings& command) {
    Strings args = {"--host", host.Address(), "--user", "DEVUSER", "--work-dir", work.Path()};
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}});
  };
  ASSERT_EQ(cli({"getfiles", "DEVLIB", "QRPGLESRC", "*ALL"}).exit_code, 0);
  work.Write(std::string(kFolder) + "FIRST.RPGLE", "F1 mine\r\n");
  work.Write(std::string(kFolder) + "SECOND.RPGLE", "S1 mine\r\n");
  const ProgramResult put =
      cli({"putfiles", "DEVLIB", "QRPGLESRC", work.Path() + kFolder + "FIRST.RPGLE",
           work.Path() + kFolder + "SECOND.RPGLE"});
  EXPECT_EQ(put.exit_code, 1) << put.err;
  EXPECT_NE(put.err.find("1 of 2 files sent, stopped at SECOND.RPGLE\n"), std::string::npos)
      << put.err;
  const ProgramResult status = cli({"status", "DEVLIB", "QRPGLESRC"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  EXPECT_TRUE(status.out.starts_with("uguale\tFIRST\tFIRST.RPGLE\t")) << status.out;
  EXPECT_NE(status.out.find("\nmodificato in locale\tSECOND\tSECOND.RPGLE\t"), std::string::npos)
      << status.out;
}

}  // namespace
}  // namespace velmora

// Get Files as an operation: the exact dialogue and the files written against
// a scripted peer (the download of each member before its files, exactly
// PORT and RETR per member once the report is in), the member report missing,
// a stop in the middle of the list; and, against the substitute host, member
// names and source types that would leave the member folder refused before
// anything is fetched or written for them.
#include "operations/get_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "host/host_error.h"
#include "tests/source_file_seed.h"
#include "tests/support/expect_throw_msg.h"
#ifndef _WIN32
#include "tests/support/host_sim.h"
#endif
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using testing::DataLink;
using testing::PeerSession;
using testing::ScriptedPeer;
using testing::TempDir;
using Strings = std::vector<std::string>;

constexpr char kDspfd[] = "RCMD DSPFD FILE(DEVLIB/QRPGLESRC) TYPE(*MBR) OUTPUT(*PRINT)";

// A report line whose value starts at column 61.
std::string ReportLine(const std::string& label, const std::string& value) {
  std::string line = label;
  line.resize(60, ' ');
  return line + value + "\r\n";
}

// Every file under folder, as paths relative to it, in name order.
Strings FilesUnder(const std::string& folder) {
  Strings files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void Accept(PeerSession& session) {
  session.ReadCommand();
  session.Reply("250 Command successful.");
}

void Send(PeerSession& session, const std::string& retr, const std::string& bytes) {
  session.ExpectPort();
  session.Expect(retr);
  session.Reply("150 Retrieving member.");
  DataLink data = session.OpenData();
  data.Send(bytes);
  data.Close();
  session.Reply("250 File transfer completed successfully.");
}

// DSPFD, the four commands of the spooled report and TYPE A, all accepted.
void ReportCommands(PeerSession& session) {
  session.Login();
  session.Expect(kDspfd);
  session.Reply("250 Command DSPFD successful.");
  for (int i = 0; i < 4; ++i) Accept(session);
  session.Expect("TYPE A");
  session.Reply("200 Representation type is ASCII nonprint.");
}

class GetFilesPeer : public ::testing::Test {
 protected:
  GetFilesResult Run(const ScriptedPeer& peer, const Strings& members) {
    return GetFiles(connection_, {peer.Address(), "DEVUSER", "SECRET"}, work_.Path(), "DEVLIB",
                    "QRPGLESRC", members,
                    [this](const Progress& event) { progress_.push_back(event); });
  }
  std::string Local(const std::string& name) const {
    return work_.Read("DEVLIB/QRPGLESRC/" + name);
  }

  TAS400Connection connection_;
  TempDir work_;
  std::vector<Progress> progress_;
};

TEST_F(GetFilesPeer, DownloadsEachMemberThenWritesItWithTypeAndDescription) {
  const std::string report = ReportLine("  Membro . . . . . : MBR", "M1") +
                             ReportLine("  Testo 'descrizione' : TEXT", "Uno") +
                             ReportLine("  Tipo origine . . :", "RPGLE") +
                             ReportLine("  Membro . . . . . : MBR", "M2") +
                             ReportLine("  Tipo origine . . :", "");
  ScriptedPeer peer([&](PeerSession& session) {
    ReportCommands(session);
    Send(session, "RETR QTEMP/FILE1.FILE1", report);
    Send(session, "RETR DEVLIB/QRPGLESRC.M1", "A\r\nB\r\n");
    Send(session, "RETR DEVLIB/QRPGLESRC.m2", "");
    Send(session, "RETR DEVLIB/QRPGLESRC.M3", "\xE0\r\n");
    session.WaitForClose();
  });
  // m2 is listed without a description line: its older .TEXT file stays.
  work_.Write("DEVLIB/QRPGLESRC/m2.TEXT", "older\r\n");
  GetFilesResult result = Run(peer, {"M1", " m2\t", "M3"});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);

  const std::string folder =
      work_.Path() + "DEVLIB" + kPathSeparator + "QRPGLESRC" + kPathSeparator;
  EXPECT_EQ(result.folder, folder);
  EXPECT_EQ(result.member_count, 3);
  EXPECT_EQ(result.files,
            (Strings{folder + "M1.RPGLE", folder + "M1.TEXT", folder + "m2", folder + "M3"}));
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
  auto first = std::find(commands.begin(), commands.end(), "RETR DEVLIB/QRPGLESRC.M1");
  ASSERT_NE(first, commands.end());
  Strings rest(first + 1, commands.end());
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_TRUE(rest[0].starts_with("PORT ") && rest[2].starts_with("PORT "));
  EXPECT_EQ(rest[1], "RETR DEVLIB/QRPGLESRC.m2");
  EXPECT_EQ(rest[3], "RETR DEVLIB/QRPGLESRC.M3");
  EXPECT_EQ(progress_, (std::vector<Progress>{{ProgressStep::kConnecting, peer.Address()},
                                              {ProgressStep::kDescribing, "DEVLIB/QRPGLESRC"},
                                              {ProgressStep::kReceiving, "M1", 1, 3},
                                              {ProgressStep::kWritten, folder + "M1.RPGLE"},
                                              {ProgressStep::kWritten, folder + "M1.TEXT"},
                                              {ProgressStep::kReceiving, "m2", 2, 3},
                                              {ProgressStep::kWritten, folder + "m2"},
                                              {ProgressStep::kReceiving, "M3", 3, 3},
                                              {ProgressStep::kWritten, folder + "M3"}}));
}

TEST_F(GetFilesPeer, WithoutTheReportSavesEveryMemberWithoutExtensionOrDescription) {
  ScriptedPeer peer([](PeerSession& session) {
    ReportCommands(session);
    session.ExpectPort();
    session.Expect("RETR QTEMP/FILE1.FILE1");
    session.Reply("550 Specified member FILE1 not found in file FILE1 in library QTEMP.");
    Send(session, "RETR DEVLIB/QRPGLESRC.M1", "A\r\n");
    Send(session, "RETR DEVLIB/QRPGLESRC.M2", "B\r\n");
    session.WaitForClose();
  });
  GetFilesResult result = Run(peer, {"M1", "M2"});
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.member_count, 2);
  EXPECT_EQ(FilesUnder(work_.Path()), (Strings{"DEVLIB/QRPGLESRC/M1", "DEVLIB/QRPGLESRC/M2"}));
  EXPECT_EQ(Local("M2"), "B\r\n");
}

// An empty line of the list is a member with an empty name: the host is
// asked for LIB/FILE. and refuses it, which ends the list there.
TEST_F(GetFilesPeer, AnEmptyLineAsksForAnEmptyMemberNameAndTheRefusalEndsTheList) {
  ScriptedPeer peer([](PeerSession& session) {
    ReportCommands(session);
    Send(session, "RETR QTEMP/FILE1.FILE1", "");
    Send(session, "RETR DEVLIB/QRPGLESRC.M1", "A\r\n");
    session.ExpectPort();
    session.Expect("RETR DEVLIB/QRPGLESRC.");
    session.Reply("501 Name DEVLIB/QRPGLESRC. not valid.");
    session.WaitForClose();
  });
  EXPECT_THROW_MSG(Run(peer, {"M1", " ", "M2"}), ReplyError,
                   "Name DEVLIB/QRPGLESRC. not valid.\r\n");
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(FilesUnder(work_.Path()), Strings{"DEVLIB/QRPGLESRC/M1"});
}

// The substitute host is a Linux program that the Windows build of the tests
// cannot start (tests/support/host_sim.h is POSIX only).
#ifndef _WIN32

using testing::HostSim;
using testing::HostSimOptions;

// Against the substitute host with DEVLIB/QRPGLESRC seeded.
class GetFilesHost : public ::testing::Test {
 protected:
  void SetUp() override { testing::SeedSourceFile(host_.Root(), testing::SeedMembers()); }

  void Run(const Strings& members) {
    GetFiles(connection_, {host_.Address(), "DEVUSER", "SECRET"}, work_.Path(), "DEVLIB",
             "QRPGLESRC", members);
  }

  Strings Retrieved() const {
    Strings retrieved;
    for (const std::string& line : host_.TranscriptLines()) {
      if (line.starts_with("RETR ")) retrieved.push_back(line);
    }
    return retrieved;
  }

  HostSim host_{HostSimOptions{.users = {"DEVUSER:SECRET"}}};
  TAS400Connection connection_;
  TempDir work_;
};

struct UnsafeName {
  const char* label;
  std::string member;
  std::string message;
};

class GetFilesUnsafeName : public GetFilesHost, public ::testing::WithParamInterface<UnsafeName> {};

TEST_P(GetFilesUnsafeName, IsRefusedBeforeAnythingIsFetchedOrWrittenForIt) {
  EXPECT_THROW_MSG(Run({"ORD001", GetParam().member, "CUSTBAL"}), UnsafeNameError,
                   GetParam().message);
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/ORD001.RPGLE", "DEVLIB/QRPGLESRC/ORD001.TEXT"}));
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ORD001"}));
}

const std::string kSeparator = "a local file name cannot hold a path separator.";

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

TEST_F(GetFilesHost, ASourceTypeThatWouldLeaveTheFolderIsRefusedBeforeTheMemberIsFetched) {
  std::vector<testing::SeedMember> members = testing::SeedMembers();
  members[1].type = "..\\..\\X";
  testing::SeedSourceFile(host_.Root(), members);
  EXPECT_THROW_MSG(Run({"ORD001", "CUSTBAL"}), UnsafeNameError,
                   "Source type \"..\\..\\X\" of member CUSTBAL refused: a file extension cannot "
                   "hold a path separator.");
  EXPECT_EQ(FilesUnder(work_.Path()),
            (Strings{"DEVLIB/QRPGLESRC/ORD001.RPGLE", "DEVLIB/QRPGLESRC/ORD001.TEXT"}));
  EXPECT_EQ(Retrieved(), (Strings{"RETR QTEMP/FILE1.FILE1", "RETR DEVLIB/QRPGLESRC.ORD001"}));
}

#endif

}  // namespace
}  // namespace velmora

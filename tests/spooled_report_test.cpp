// FetchSpooledReport against a scripted peer: the four CL commands and the
// download of the work file exactly as the host sees them, its bytes handed
// on as they came, and every failure of the host swallowed with the host's
// words for it handed back.
#include "host/spooled_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "tests/support/host_scripts.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/wine.h"

namespace velmora {
namespace {

using testing::AcceptCommand;
using testing::AfterLogin;
using testing::BeginRetrieve;
using testing::DataLink;
using testing::PeerSession;
using testing::ReportUnavailable;
using testing::ScriptedPeer;
using testing::SendMember;
using Commands = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr char kDltf[] = "RCMD DLTF FILE(QTEMP/FILE1)";
constexpr char kCrtpf[] = "RCMD CRTPF FILE(QTEMP/FILE1) RCDLEN(170) SIZE(1000000 10000)";
constexpr char kCpysplf[] =
    "RCMD CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)";
constexpr char kDltsplf[] = "RCMD DLTSPLF FILE(QPDSPFD) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)";
constexpr char kRetr[] = "RETR QTEMP/FILE1.FILE1";

// The four commands as the host answers them when no work file is left over.
void SpooledCommands(PeerSession& session) {
  session.Expect(kDltf);
  session.Reply("550-Error occurred on command DLTF FILE(QTEMP/FILE1).");
  session.Reply("550 CPF2105: Object FILE1 in QTEMP type *FILE not found.");
  AcceptCommand(session, kCrtpf);
  AcceptCommand(session, kCpysplf);
  AcceptCommand(session, kDltsplf);
  session.ExpectType("TYPE A");
}

class SpooledReport : public ::testing::Test {
 protected:
  void Connect(const ScriptedPeer& peer) {
    connection_.Profile.host = peer.Address();
    connection_.Profile.user = "DEVUSER";
    connection_.Profile.password = "secret";
    connection_.Connect(1000ms);
  }

  // Fetches with the user and job padded as a field may hold them; returns
  // the bytes handed on, and failure_ keeps what the call said.
  std::string Fetch() {
    std::string received;
    failure_ = FetchSpooledReport(connection_, " DEVUSER\t ", "QPDSPFD", "QPRTJOB  ",
                                  [&](std::string_view bytes) { received.append(bytes); });
    return received;
  }

  TAS400Connection connection_;
  std::optional<std::string> failure_;
};

TEST_F(SpooledReport, CopiesTheLastSpooledFileIntoTheWorkFileAndDownloadsIt) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    SpooledCommands(session);
    SendMember(session, kRetr, "  Membro . . . : MBR        ORD001\r\n\r\n  Tipo origine\r\n");
    session.WaitForClose();
  });
  Connect(peer);
  EXPECT_EQ(Fetch(), "  Membro . . . : MBR        ORD001\r\n\r\n  Tipo origine\r\n");
  EXPECT_EQ(failure_, std::nullopt);
  EXPECT_TRUE(connection_.Connected());
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
  Commands commands = AfterLogin(peer.Commands());
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(commands, (Commands{kDltf, kCrtpf, kCpysplf, kDltsplf, "TYPE A", commands[5], kRetr}));
  EXPECT_TRUE(commands[5].starts_with("PORT 127,0,0,1,")) << commands[5];
}

TEST_F(SpooledReport, DoesNothingWhenTheConnectionIsClosed) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    session.WaitForClose();
  });
  Connect(peer);
  connection_.Disconnect();
  EXPECT_EQ(Fetch(), "");
  EXPECT_EQ(failure_, "Socket is not connected.");
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(AfterLogin(peer.Commands()), Commands{});
}

struct FailureCase {
  const char* name;
  std::function<void(PeerSession&)> after_login;
  std::string failure;  // the host's words handed back, on one line
  // Where Wine's sockets tell the case apart no more (they report a reset as
  // an orderly end), the words handed back under Wine.
  std::string failure_under_wine = failure;
};

class SpooledReportFailure : public SpooledReport,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SpooledReportFailure, IsSwallowedWithTheHostsWords) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    GetParam().after_login(session);
  });
  Connect(peer);
  Fetch();
  EXPECT_EQ(failure_,
            testing::RunningUnderWine() ? GetParam().failure_under_wine : GetParam().failure);
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
}

// The printing command failed, so there was no spooled file to copy: the
// empty work file still comes down, and the refusal of the copy is the reason.
TEST_F(SpooledReport, ARefusedCopyGivesTheEmptyWorkFileAndTheHostsWords) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    session.Expect(kDltf);
    session.Reply("250 Command DLTF successful.");
    AcceptCommand(session, kCrtpf);
    session.Expect(kCpysplf);
    session.Reply("550-Error occurred on command CPYSPLF.");
    session.Reply("550 CPF3309: No files named QPDSPFD are active.");
    AcceptCommand(session, kDltsplf);
    session.ExpectType("TYPE A");
    SendMember(session, kRetr, "");
    session.WaitForClose();
  });
  Connect(peer);
  EXPECT_EQ(Fetch(), "");
  EXPECT_EQ(failure_,
            "Error occurred on command CPYSPLF. CPF3309: No files named QPDSPFD are active.");
  connection_.Disconnect();
  EXPECT_PEER_OK(peer);
}

INSTANTIATE_TEST_SUITE_P(
    Host, SpooledReportFailure,
    ::testing::Values(
        // No spooled file was there to copy, so the work file has no member.
        FailureCase{"WorkFileDownloadRefused",
                    [](PeerSession& session) {
                      SpooledCommands(session);
                      ReportUnavailable(session);
                      session.WaitForClose();
                    },
                    "Specified member FILE1 not found in file FILE1 in library QTEMP."},
        FailureCase{"PortRefused",
                    [](PeerSession& session) {
                      SpooledCommands(session);
                      session.ExpectPrefix("PORT ");
                      session.Reply("501 PORT subcommand not valid.");
                      session.WaitForClose();
                    },
                    "PORT subcommand not valid."},
        FailureCase{"DataConnectionResetMidReport",
                    [](PeerSession& session) {
                      SpooledCommands(session);
                      BeginRetrieve(session, kRetr);
                      DataLink data = session.OpenData();
                      data.Send("  Membro . . . : MBR        ORD001\r\n");
                      data.Reset();
                      session.Reply("426 Connection closed; transfer aborted.");
                      session.WaitForClose();
                    },
                    "Socket Error # 10054 Connection reset by peer.",
                    "Connection closed; transfer aborted."},
        FailureCase{"HostClosesAfterTheFirstCommand",
                    [](PeerSession& session) {
                      session.Expect(kDltf);
                      session.Drop();
                    },
                    "Connection Closed Gracefully."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora

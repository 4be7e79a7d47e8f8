// The FTP client and the host connection against a scripted peer on
// loopback: the exact command lines on the wire, the bytes of the data
// connections, and the faults a host can show.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/as400_connection.h"
#include "host/host_error.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/full_backlog_listener.h"
#include "tests/support/host_scripts.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/wine.h"

namespace velmora {
namespace {

using testing::AcceptCommand;
using testing::AfterLogin;
using testing::BeginRetrieve;
using testing::BeginUpload;
using testing::DataLink;
using testing::LoginThenType;
using testing::PeerSession;
using testing::ScriptedPeer;
using testing::SendMember;
using testing::TakeUpload;
using Commands = std::vector<std::string>;
using namespace std::chrono_literals;

// The 150 reply the scripted host sends before a download's data. Several scripts send it in the
// same write as the replies after it, so the client must split buffered bytes into separate
// replies and keep them in order.
constexpr char kRetrieving[] =
    "150 Retrieving member CUSTOMERS in file CUSTOMERS in library MYLIB.";
// The final reply of a finished download. One case sends it when nothing was asked, to show that a
// success code does not count as an answer to whatever command is waiting.
constexpr char kRetrieved[] = "250 File transfer completed successfully.";

// Short limits so that the tests of silent hosts end quickly.
WaitLimits QuickLimits() {
  // The limits not set here keep their defaults. The timeout messages show what three of them
  // bound: reply waits for any reply, data_open waits for the host to open the data connection,
  // and data_silence waits between data bytes. At 500ms, a test of a silent host fails in about
  // half a second instead of hanging.
  WaitLimits limits;
  limits.reply = 500ms;
  limits.data_open = 500ms;
  limits.data_silence = 500ms;
  limits.after_abort = 500ms;
  return limits;
}

// Must run before Connect. Both the first test and the test it feeds re-point the same connection
// object at a second peer. The password "secret" is the string the trace test searches for, and
// "devuser" is the user the expected USER lines name.
void PointAt(TAS400Connection& connection, const ScriptedPeer& peer) {
  connection.Profile.host = peer.Address();
  connection.Profile.user = "devuser";
  connection.Profile.password = "secret";
}

// Copies the Lines into a vector so gtest can compare the whole contents and print both sides when
// they differ. It uses Count and Get by index, because that is the access the shown code uses on
// Lines.
std::vector<std::string> All(const Lines& lines) {
  std::vector<std::string> all;
  for (int i = 0; i < lines.Count(); ++i) all.emplace_back(lines.Get(i));
  return all;
}

// The whole login, word for word: the other tests check what follows it
// (AfterLogin).
TEST(HostConnection, FirstTransferOfARunSwitchesToAscii) {
  // The first peer answers the full login, including TYPE A, serves one member of two records and
  // then waits for the client to hang up, so that Disconnect ends the script cleanly.
  ScriptedPeer first([](PeerSession& session) {
    LoginThenType(session);
    // The trailing blanks in "REC1  " must survive. The expected lines show the client splits the
    // data on CRLF only and trims nothing.
    SendMember(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS", "REC1  \r\nREC2\r\n");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, first);
  // The argument bounds the TCP connect. The test that targets a listener that never accepts
  // expects "Connect timed out." with this same 1000ms.
  connection.Connect(1000ms);
  Lines lines;
  EXPECT_TRUE(connection.GetMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines));
  EXPECT_EQ(All(lines), (std::vector<std::string>{"REC1  ", "REC2"}));
  connection.Disconnect();
  EXPECT_PEER_OK(first);
  std::vector<std::string> commands = first.Commands();
  // Six login commands come first, from USER to the TYPE A that starts the run's first transfer.
  // The PORT and the RETR follow. Any extra command, such as a second TYPE, changes the count.
  ASSERT_EQ(commands.size(), 8u);
  EXPECT_EQ(commands[0], "USER devuser");
  EXPECT_EQ(commands[1], "PASS secret");
  EXPECT_EQ(commands[2], "TYPE I");
  EXPECT_EQ(commands[3], "SYST");
  EXPECT_EQ(commands[4], "SITE NAMEFMT 0");
  EXPECT_EQ(commands[5], "TYPE A");
  // Only the first 15 characters are compared, "PORT 127,0,0,1,", because the two port numbers
  // depend on the ephemeral port the client's listener got.
  EXPECT_EQ(commands[6].substr(0, 15), "PORT 127,0,0,1,");
  EXPECT_EQ(commands[7], "RETR MYLIB/CUSTOMERS.CUSTOMERS");

  // The next login of the run ends with TYPE A, and its transfers send none.
  ScriptedPeer second([](PeerSession& session) {
    session.Login();
    SendMember(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS", "X\r\n");
    session.WaitForClose();
  });
  PointAt(connection, second);
  connection.Connect(1000ms);
  // The result is not checked. This half of the test is only about the commands on the wire.
  connection.GetMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines);
  connection.Disconnect();
  EXPECT_PEER_OK(second);
  commands = second.Commands();
  // There are seven commands, not eight. TYPE A is the third, and only PORT and RETR follow the
  // login, so the transfer itself sends no TYPE.
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(commands[2], "TYPE A");
  EXPECT_EQ(commands[5].substr(0, 5), "PORT ");
  EXPECT_EQ(commands[6], "RETR MYLIB/CUSTOMERS.CUSTOMERS");
}

TEST(HostConnection, PortNamesTheListenerOfTheControlAddress) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    // A member with no records: the data connection opens and closes with zero bytes.
    SendMember(session, "RETR L/F.M", "");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  // A line is added first to show that a successful empty download leaves the Lines empty rather
  // than keeping or appending to the old contents.
  lines.Add("old");
  connection.GetMember("L", "F", "M", lines);
  EXPECT_EQ(lines.Count(), 0);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  // The second command after the login is the PORT. at throws, and so fails the test, if fewer
  // commands came.
  const std::string port = AfterLogin(peer.Commands()).at(1);
  unsigned h1, h2, h3, h4, p1, p2;
  // The six numbers are four address bytes and two port bytes. The port is p1*256+p2, so "...,4,1"
  // names port 1025. The address must equal the control connection's loopback address, and the
  // port must be nonzero.
  ASSERT_EQ(std::sscanf(port.c_str(), "PORT %u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2), 6);
  EXPECT_EQ((std::vector<unsigned>{h1, h2, h3, h4}), (std::vector<unsigned>{127, 0, 0, 1}));
  EXPECT_GT(p1 * 256 + p2, 0u);
}

TEST(HostConnection, UserAnsweredWith230GetsNoPassword) {
  // A 230 to USER means the user is already logged in, so no PASS is sent. A 500 to SYST still
  // lets the connect succeed, but the expected commands end at SYST, so a host that does not
  // answer SYST sends no SITE NAMEFMT.
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 ready");
    session.ExpectPrefix("USER ");
    session.Reply("230 DEVUSER logged on.");
    session.Expect("TYPE I");
    session.Reply("200 Representation type is binary IMAGE.");
    session.Expect("SYST");
    session.Reply("500 Unknown command.");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  EXPECT_TRUE(connection.Connected());
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.Commands(), (Commands{"USER devuser", "TYPE I", "SYST"}));
}

TEST(HostConnection, UploadSendsEveryLineWithCrLf) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    // The first upload is replacing and the second is appending. The script expects a STOR, then
    // an APPE.
    TakeUpload(session, "STOR MYLIB/CUSTOMERS.CUSTOMERS");
    TakeUpload(session, "APPE MYLIB/CUSTOMERS.CUSTOMERS");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  lines.Add("A");
  lines.Add("B");
  EXPECT_TRUE(connection.PutMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines, false));
  // The last argument picks APPE over STOR. An empty Lines sends no bytes, so all the data the
  // peer got is the first upload's "A\r\nB\r\n".
  EXPECT_TRUE(connection.PutMember("MYLIB", "CUSTOMERS", "CUSTOMERS", Lines(), true));
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.ReceivedData(), "A\r\nB\r\n");
}

TEST(HostConnection, LargeMembersTravelWhole) {
  std::string text;
  // The member is 100000 CRLF records, 1,388,890 bytes in all: 100 + 990 + 10800 + 117000 +
  // 1260000 for the one- to five-digit numbers. That is far above the 1 MiB cap the client puts on
  // a control reply, so data connections have no such cap.
  for (int i = 0; i < 100000; ++i) text += "RECORD " + std::to_string(i) + "\r\n";
  // Captures text by reference for the peer's thread. The peer is declared after text, so it is
  // destroyed first and the reference never dangles.
  ScriptedPeer peer([&](PeerSession& session) {
    LoginThenType(session);
    SendMember(session, "RETR L/F.M", text);
    TakeUpload(session, "STOR L/F.M");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  connection.GetMember("L", "F", "M", lines);
  EXPECT_EQ(lines.Count(), 100000);
  // Uploads the downloaded lines unchanged. Byte equality with text shows that every record gets
  // its CRLF back and nothing is added or lost.
  connection.PutMember("L", "F", "M", lines, false);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.ReceivedData(), text);
}

// The host answers only once every line it waits for has come, so a client
// that waited for each reply before its next line would stall: PORT goes
// with RETR and STOR, a posted command with the ones after it, and the
// command after an upload before the upload's confirmation. The posted
// command's reply, an error here, is dropped in its turn.
TEST(HostConnection, CommandsGoAheadOfTheRepliesTheyDoNotNeed) {
  // The script reads PORT and RETR before it answers either, so a client that waited for the PORT
  // reply before sending RETR would stall here until its reply limit.
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    session.ExpectPrefix("PORT ");
    session.Expect("RETR MYLIB/CUSTOMERS.CUSTOMERS");
    session.Reply("200 PORT subcommand request successful.");
    session.Reply(kRetrieving);
    DataLink down = session.OpenData();
    down.Send("A\r\n");
    down.Close();
    session.Reply(kRetrieved);
    // CRTSRCPF, PORT and STOR all arrive before the host replies to any of them.
    session.Expect("RCMD CRTSRCPF FILE(MYLIB/QRPGLESRC) MBR(NEW) RCDLEN(112)");
    session.ExpectPrefix("PORT ");
    session.Expect("STOR MYLIB/QRPGLESRC.NEW");
    session.Reply("550-Error occurred on command CRTSRCPF FILE(MYLIB/QRPGLESRC).");
    session.Reply("550 CPF5813: File QRPGLESRC in library MYLIB already exists.");
    session.Reply("200 PORT subcommand request successful.");
    session.Reply("150 Sending file to member NEW in file QRPGLESRC in library MYLIB.");
    // The peer opens the data connection only after the 150, and reads until the client closes it.
    DataLink up = session.OpenData();
    up.ReceiveAll();
    // CHGPFM must arrive before the 226 is sent. The client writes it ahead of the upload's
    // confirmation.
    session.Expect("RCMD CHGPFM FILE(MYLIB/QRPGLESRC) MBR(NEW) SRCTYPE(RPGLE) TEXT(' ')");
    // The replies come in command order: the 226 for STOR, then the 250 for CHGPFM.
    session.Reply("226 File transfer completed successfully.");
    session.Reply("250 Command CHGPFM successful.");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  // Set after Connect, so the login used the default limits. Only the steps after it fail quickly.
  connection.Client().SetWaitLimits(QuickLimits());
  Lines lines;
  connection.GetMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines);
  EXPECT_EQ(All(lines), (std::vector<std::string>{"A"}));
  // The Ticket returned is not kept, and Otherwise::kIgnore has the client drop this command's
  // reply, an error here, when it reaches it.
  connection.SendRemoteCommand("CRTSRCPF FILE(MYLIB/QRPGLESRC) MBR(NEW) RCDLEN(112)",
                               Otherwise::kIgnore);
  std::string_view upload = "B\r\n";
  // The callback fills the buffer it is given and returns the byte count. Returning 0 ends the
  // upload. With a buffer of 3 bytes or more, the first call copies all of "B\r\n" and empties
  // upload, and the next call returns 0.
  const Upload stored =
      connection.SendMember("MYLIB", "QRPGLESRC", "NEW", [&](std::span<char> buffer) {
        const std::size_t count = std::min(buffer.size(), upload.size());
        std::copy_n(upload.begin(), count, buffer.begin());
        upload.remove_prefix(count);
        return count;
      });
  // kKeep holds this reply for the Await on its Ticket, whose code the test then checks.
  const Ticket change = connection.SendRemoteCommand(
      "CHGPFM FILE(MYLIB/QRPGLESRC) MBR(NEW) SRCTYPE(RPGLE) TEXT(' ')", Otherwise::kKeep);
  // The two are awaited in the order they were sent, which is also the order of their replies on
  // the wire.
  connection.Await(stored);
  EXPECT_EQ(connection.Await(change).code, 250);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.ReceivedData(), "B\r\n");
}

// A failure after commands were sent ahead of their replies is the host's
// own words. The connection stays in use when the replies still owed have
// come; it is closed when they do not come in time, or when the host says
// it is closing.
struct PipelinedFailure {
  // Becomes the test name's suffix through the name generator of the instantiation.
  const char* name;
  std::function<void(PeerSession&)> host;  // after CRTSRCPF, PORT and STOR have come
  // The exact what() text. Each line of host text loses its code and ends in CRLF. The
  // kMaybeIncomplete sentence is appended where data may have reached the member.
  std::string message;
  // When true, the test sends CHKOBJ after the failure and expects its 250, which shows commands
  // and replies are still paired.
  bool stays_connected;
};

class PipelinedFailureTest : public ::testing::TestWithParam<PipelinedFailure> {};

TEST_P(PipelinedFailureTest, IsTheHostsWordsAndLeavesTheConnectionInStepOrClosed) {
  const PipelinedFailure& failure = GetParam();
  // The captured reference points into GetParam's object, which lives for the whole test.
  ScriptedPeer peer([&](PeerSession& session) {
    session.Login();
    session.Expect("RCMD CRTSRCPF FILE(MYLIB/QRPGLESRC) MBR(NEW) RCDLEN(112)");
    // The new connection's first transfer sends TYPE A right after the posted CRTSRCPF, before
    // either reply. The two replies then come in command order.
    session.Expect("TYPE A");
    session.Reply("250 Command CRTSRCPF successful.");
    session.Reply("200 Representation type is ASCII nonprint.");
    session.ExpectPrefix("PORT ");
    session.Expect("STOR MYLIB/QRPGLESRC.NEW");
    failure.host(session);
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  connection.Client().SetWaitLimits(QuickLimits());
  // Groups the whole sequence so that a throw from any step is the one checked. The producer
  // returns 0 at once, so an upload, if it starts, sends no bytes.
  const auto send_member = [&] {
    connection.SendRemoteCommand("CRTSRCPF FILE(MYLIB/QRPGLESRC) MBR(NEW) RCDLEN(112)",
                                 Otherwise::kIgnore);
    const Upload stored = connection.SendMember("MYLIB", "QRPGLESRC", "NEW",
                                                [](std::span<char>) { return std::size_t{0}; });
    const Ticket change = connection.SendRemoteCommand(
        "CHGPFM FILE(MYLIB/QRPGLESRC) MBR(NEW) SRCTYPE(RPGLE) TEXT(' ')", Otherwise::kKeep);
    connection.Await(stored);
    connection.Await(change);
  };
  // Catches the base Error, because the cases raise different kinds of failure but all are checked
  // by their message.
  EXPECT_THROW_MSG(send_member(), Error, failure.message);
  EXPECT_EQ(connection.Connected(), failure.stays_connected);
  if (failure.stays_connected) {
    EXPECT_EQ(connection.RemoteCommand("CHKOBJ OBJ(MYLIB) OBJTYPE(*LIB)").code, 250);
  }
  // Called even when the failure already closed the connection. The script must still finish
  // cleanly.
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
}

// Once the failure is raised the host is asked to check a library: the
// connection is still in step.
void ChecksTheLibrary(PeerSession& session) {
  AcceptCommand(session, "RCMD CHKOBJ OBJ(MYLIB) OBJTYPE(*LIB)");
  session.WaitForClose();
}

constexpr char kPortDone[] = "200 PORT subcommand request successful.";
// Appended to the message of every case in which the upload's data connection had opened before
// the failure.
constexpr char kMaybeIncomplete[] =
    "The member on the host may now be incomplete; the local file is unchanged.";
constexpr char kClosing[] = "421 Service not available, closing control connection.";

INSTANTIATE_TEST_SUITE_P(
    Host, PipelinedFailureTest,
    ::testing::Values(
        PipelinedFailure{"StorRefused",
                         [](PeerSession& session) {
                           // PORT is accepted and STOR is refused with a 550, so no data
                           // connection is ever opened and no incomplete-member warning follows.
                           session.Reply(kPortDone);
                           session.Reply(
                               "550 Member NEW in file QRPGLESRC in library MYLIB is "
                               "in use.");
                           ChecksTheLibrary(session);
                         },
                         "Member NEW in file QRPGLESRC in library MYLIB is in use.\r\n", true},
        PipelinedFailure{"StorRefusedInOnePiece",
                         [](PeerSession& session) {
                           // Both replies come in one write. The client must take the 200 and then
                           // find the 550 in the same buffered bytes.
                           session.Send(std::string(kPortDone) +
                                        "\r\n550 Member NEW is in use.\r\n");
                           ChecksTheLibrary(session);
                         },
                         "Member NEW is in use.\r\n", true},
        // The upload's 451 and CHGPFM's reply both come: the queue tells
        // them apart, so the connection stays in step.
        PipelinedFailure{
            "UploadNotSaved",
            [](PeerSession& session) {
              // The data goes over, and then the 451 for STOR and the 250 for CHGPFM arrive in one
              // write. Each reply is matched to its own command, so CHKOBJ later meets its own
              // reply.
              session.Reply(kPortDone);
              session.Reply("150 Sending file to member NEW.");
              DataLink data = session.OpenData();
              data.ReceiveAll();
              session.Expect(
                  "RCMD CHGPFM FILE(MYLIB/QRPGLESRC) MBR(NEW) SRCTYPE(RPGLE) "
                  "TEXT(' ')");
              session.Send(
                  "451 Member NEW not saved: file QRPGLESRC is full.\r\n"
                  "250 Command CHGPFM successful.\r\n");
              ChecksTheLibrary(session);
            },
            "Member NEW not saved: file QRPGLESRC is full.\r\n" + std::string(kMaybeIncomplete),
            true},
        // A refused PORT: the host answers STOR as well, and that answer is
        // read before the failure is raised.
        PipelinedFailure{"PortRefused",
                         [](PeerSession& session) {
                           // PORT is refused and STOR gets its own 425. The failure reports the
                           // first refusal, and the 425 is read and dropped before the throw, so
                           // CHKOBJ meets its own reply.
                           session.Reply("501 PORT subcommand not valid.");
                           session.Reply("425 Use PORT or PASV first.");
                           ChecksTheLibrary(session);
                         },
                         "PORT subcommand not valid.\r\n", true},
        // A host that takes STOR after refusing its PORT and then waits: the
        // final reply never comes, so the connection is out of step.
        PipelinedFailure{"PortRefusedAndTransferWaiting",
                         [](PeerSession& session) {
                           // A 150 is not a final reply. The wait for STOR's final reply runs past
                           // the quick reply limit, so the connection is closed, yet the message
                           // is still the PORT refusal.
                           session.Reply("501 PORT subcommand not valid.");
                           session.Reply("150 Sending file to member NEW.");
                           session.WaitForClose();
                         },
                         "PORT subcommand not valid.\r\n", false},
        // The data went, then the host hung up: the confirmation never
        // comes, and the member may be part of the file.
        PipelinedFailure{"HostHangingUpAfterTheData",
                         [](PeerSession& session) {
                           session.Reply(kPortDone);
                           session.Reply("150 Sending file to member NEW.");
                           DataLink data = session.OpenData();
                           data.ReceiveAll();
                           // Reads the CHGPFM line and then drops the connection, so neither the
                           // upload's confirmation nor CHGPFM's reply ever comes.
                           session.ReadCommand();
                           session.Drop();
                         },
                         "Connection Closed Gracefully.\r\n" + std::string(kMaybeIncomplete),
                         false},
        PipelinedFailure{"HostClosingInsteadOfPort",
                         [](PeerSession& session) {
                           // The 421 stands where PORT's reply should be. Whatever it seems to
                           // answer, it ends the session.
                           session.Reply(kClosing);
                           session.WaitForClose();
                         },
                         "Service not available, closing control connection.\r\n", false},
        // A 421 answering the CHGPFM written ahead of the upload's
        // confirmation is the host's last word, never dropped.
        PipelinedFailure{"HostClosingAfterTheUpload",
                         [](PeerSession& session) {
                           // The 226 answers STOR. The 421 then sits in CHGPFM's slot, and the
                           // client raises it and closes instead of treating it as CHGPFM's reply.
                           session.Reply(kPortDone);
                           session.Reply("150 Sending file to member NEW.");
                           DataLink data = session.OpenData();
                           data.ReceiveAll();
                           session.Expect(
                               "RCMD CHGPFM FILE(MYLIB/QRPGLESRC) MBR(NEW) SRCTYPE(RPGLE) "
                               "TEXT(' ')");
                           session.Reply("226 File transfer completed successfully.");
                           session.Reply(kClosing);
                           session.WaitForClose();
                         },
                         "Service not available, closing control connection.\r\n", false}),
    [](const ::testing::TestParamInfo<PipelinedFailure>& info) {
      // Uses the case's name as the suffix. The names use only letters, as gtest names need.
      return std::string(info.param.name);
    });

// A reply that cannot answer the command waiting for it means the replies
// and the commands are out of step: the failure names the command and the
// reply, never takes the host's success words for an answer, and the
// connection is closed.
struct ShiftedReplies {
  // The name becomes the test-name suffix.
  const char* name;
  std::function<void(PeerSession&)> host;  // after the login
  // The client action expected to throw ProtocolError.
  std::function<void(TAS400Connection&)> client;
  // The exact what() text, which names the waiting command and quotes the whole reply line, code
  // included.
  std::string message;
};

class ShiftedRepliesTest : public ::testing::TestWithParam<ShiftedReplies> {};

// Every case must close the connection after the throw, because once a reply is out of step no
// later reply can be trusted to match its command.
TEST_P(ShiftedRepliesTest, FailAndCloseTheConnection) {
  const ShiftedReplies& shifted = GetParam();
  ScriptedPeer peer([&](PeerSession& session) {
    session.Login();
    shifted.host(session);
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  connection.Client().SetWaitLimits(QuickLimits());
  EXPECT_THROW_MSG(shifted.client(connection), ProtocolError, shifted.message);
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
}

INSTANTIATE_TEST_SUITE_P(
    Host, ShiftedRepliesTest,
    ::testing::Values(
        ShiftedReplies{"UnaskedConfirmationBeforeTheNextMember",
                       [](PeerSession& session) {
                         // The 250 is sent before any command. The first transfer's TYPE A meets
                         // it, and since a 250 cannot answer TYPE, the failure names TYPE and the
                         // reply even though 250 is a success code.
                         session.Reply(kRetrieved);
                         session.Expect("TYPE A");
                         session.Reply("200 Representation type is ASCII nonprint.");
                       },
                       [](TAS400Connection& connection) {
                         Lines lines;
                         // The failure is raised on the way to the download, before any PORT or
                         // RETR is sent.
                         connection.GetMember("MYLIB", "QRPGLESRC", "ORD001", lines);
                       },
                       "Unexpected reply to TYPE: 250 File transfer completed successfully."},
        ShiftedReplies{"StrayConfirmationTakenForTheChangeOfMember",
                       [](PeerSession& session) {
                         // The 226 is read as CHGPFM's reply and refused, since it cannot answer
                         // RCMD. The 550 that really answers it is never reached. The message
                         // names the command by its verb and first word, without its arguments.
                         session.Expect(
                             "RCMD CHGPFM FILE(MYLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) "
                             "TEXT(' ')");
                         session.Reply("226 File transfer completed successfully.");
                         session.Reply("550 CPF3C27: Member A not changed.");
                       },
                       [](TAS400Connection& connection) {
                         connection.RemoteCommand(
                             "CHGPFM FILE(MYLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) TEXT(' ')");
                       },
                       "Unexpected reply to RCMD CHGPFM: 226 File transfer completed "
                       "successfully."}),
    [](const ::testing::TestParamInfo<ShiftedReplies>& info) {
      return std::string(info.param.name);
    });

TEST(HostConnection, MissingMemberRaisesTheHostTextAndKeepsLines) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    session.ExpectPort();
    session.Expect("RETR MYLIB/QRPGLESRC.NOPE");
    session.Reply("550-Specified member NOPE not found in file QRPGLESRC in library MYLIB.");
    session.Reply("550 Member NOPE not found.");
    AcceptCommand(session, "RCMD DSPLIB MYLIB");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  lines.Add("kept");
  EXPECT_THROW_MSG(connection.GetMember("MYLIB", "QRPGLESRC", "NOPE", lines), ReplyError,
                   "Specified member NOPE not found in file QRPGLESRC in library MYLIB.\r\n"
                   "Member NOPE not found.\r\n");
  EXPECT_EQ(All(lines), (std::vector<std::string>{"kept"}));
  // The control connection is still in step.
  EXPECT_EQ(connection.RemoteCommand("DSPLIB MYLIB").code, 250);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
}

// RemoteCommand hands back any reply code, with no throw for 550. Text() joins the reply's lines
// without their codes. Only a dropped connection raises here, and it leaves the connection closed.
TEST(HostConnection, RemoteCommandsAcceptEveryReply) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    session.Expect("RCMD CRTLIB LIB(MYLIB)");
    session.Reply("550-Error occurred on command CRTLIB LIB(MYLIB).");
    session.Reply("550 CPF2111: Library MYLIB already exists.");
    session.Expect("RCMD DLTF FILE(QTEMP/FILE1)");
    session.Drop();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Reply reply = connection.RemoteCommand("CRTLIB LIB(MYLIB)");
  EXPECT_EQ(reply.code, 550);
  EXPECT_EQ(
      reply.Text(),
      "Error occurred on command CRTLIB LIB(MYLIB).\r\nCPF2111: Library MYLIB already exists.\r\n");
  EXPECT_THROW_MSG(connection.RemoteCommand("DLTF FILE(QTEMP/FILE1)"), ConnectionClosedError,
                   "Connection Closed Gracefully.");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
}

TEST(HostConnection, RefusedLoginClosesTheConnection) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220-QTCP at VELMORA.DEMO.");
    session.Reply("220 Connection will close if idle more than 5 minutes.");
    session.ExpectPrefix("USER ");
    session.Reply("331 Enter password.");
    session.ExpectPrefix("PASS ");
    session.Reply("530 Log on attempt by user DEVUSER rejected.");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  EXPECT_THROW_MSG(connection.Connect(1000ms), ReplyError,
                   "Log on attempt by user DEVUSER rejected.\r\n");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.Commands(), (Commands{"USER devuser", "PASS secret"}));
}

// A 421 greeting is refused before any command is written, as the empty command list shows.
TEST(HostConnection, GreetingOtherThan220IsRefused) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("421 Service not available, closing control connection.");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  EXPECT_THROW_MSG(connection.Connect(1000ms), ReplyError,
                   "Service not available, closing control connection.\r\n");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
  EXPECT_TRUE(peer.Commands().empty());
}

// A 421 that comes right after SYST's reply is the host closing, whatever
// command it seems to answer.
TEST(HostConnection, HostClosingDuringTheLoginEndsIt) {
  // The 421 is queued right after SYST's reply. The client still sends SITE NAMEFMT 0, because the
  // 215 names the OS/400 host even with its doubled space, and then reads the 421 and ends the
  // login.
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 Ready.");
    session.ExpectPrefix("USER ");
    session.Reply("230 DEV logged on.");
    session.Expect("TYPE I");
    session.Reply("200 Representation type is binary IMAGE.");
    session.Expect("SYST");
    session.Reply("215  OS/400 is the remote operating system.");
    session.Reply(kClosing);
    session.Expect("SITE NAMEFMT 0");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  EXPECT_THROW_MSG(connection.Connect(1000ms), ReplyError,
                   "Service not available, closing control connection.\r\n");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
}

// RFC 959 lets a host that is not ready yet say so with 120 before its 220.
TEST(HostConnection, GreetingMayComeAfterA120) {
  // A 120 before the greeting is skipped, and the 220 that follows in Login() is taken as the
  // greeting.
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("120 Service ready in 1 minute.");
    session.Login();
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  EXPECT_TRUE(connection.Connected());
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
}

// Limits are set before Connect here, so the wait for USER's reply is the 500ms one.
TEST(HostConnection, SilenceAfterTheGreetingTimesOut) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 ready");
    session.ExpectPrefix("USER ");
    session.WaitForClose();
  });
  TAS400Connection connection;
  connection.Client().SetWaitLimits(QuickLimits());
  PointAt(connection, peer);
  EXPECT_THROW_MSG(connection.Connect(1000ms), TimeoutError,
                   "Timed out waiting for the host's reply.");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
}

// "PART" has no CRLF. The failed transfer stores none of it, and the kept line shows the Lines are
// left as they were.
TEST(HostConnection, BrokenTransferReportedWith426RaisesAndStaysInStep) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    session.ExpectPort();
    session.Expect("RETR MYLIB/CUSTOMERS.CUSTOMERS");
    // The data connection made, used and closed before a word on the
    // control connection, whose replies then come in one piece: the 426 is
    // held before the client takes the data connection.
    DataLink data = session.OpenData();
    data.Send("PART");
    data.Close();
    // All three replies arrive in one write. The 426 is raised and the 226 after it is dropped, so
    // DSPLIB meets its own reply.
    session.Send(std::string(kRetrieving) +
                 "\r\n426 Connection closed; transfer aborted.\r\n226 Abort successful.\r\n");
    AcceptCommand(session, "RCMD DSPLIB MYLIB");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  lines.Add("kept");
  EXPECT_THROW_MSG(connection.GetMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines), ReplyError,
                   "Connection closed; transfer aborted.\r\n");
  EXPECT_EQ(All(lines), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(connection.RemoteCommand("DSPLIB MYLIB").code, 250);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
}

// After a reset data connection some hosts send 426 alone, others 426 and
// then 226; either way the next command must meet its own reply.
class DataConnectionResetTest : public ::testing::TestWithParam<std::vector<std::string>> {};

// The reset is expected to show as socket error 10054, which the skip reason says Wine does not
// report.
TEST_P(DataConnectionResetTest, RaisesAndStaysInStep) {
  if (testing::RunningUnderWine()) GTEST_SKIP() << "Wine does not report the reset as 10054";
  const std::vector<std::string> replies = GetParam();
  ScriptedPeer peer([&](PeerSession& session) {
    LoginThenType(session);
    BeginRetrieve(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS");
    DataLink data = session.OpenData();
    // The data has no CRLF. Nothing of it may reach the Lines, which stay at zero.
    data.Send(std::string(100000, 'x'));
    data.Reset();
    // A 426 alone, a 426 and then a 226, or a 451 alone: in each case every reply owed to RETR
    // must be consumed before DSPLIB.
    for (const std::string& reply : replies) session.Reply(reply);
    AcceptCommand(session, "RCMD DSPLIB MYLIB");
    session.WaitForClose();
  });
  TAS400Connection connection;
  connection.Client().SetWaitLimits(QuickLimits());
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  EXPECT_THROW_MSG(connection.GetMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines), SocketError,
                   "Socket Error # 10054\r\nConnection reset by peer.");
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(connection.RemoteCommand("DSPLIB MYLIB").code, 250);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, DataConnectionResetTest,
    ::testing::Values(std::vector<std::string>{"426 Connection closed; transfer aborted."},
                      std::vector<std::string>{"426 Connection closed; transfer aborted.",
                                               "226 Closing data connection."},
                      std::vector<std::string>{"451 Requested action aborted."}));

// The 425 is already buffered when the wait for the data connection begins. It is raised as the
// host's text, and the connection stays open.
TEST(HostConnection, HostThatCannotOpenTheDataConnectionSaysSo) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    session.ExpectPort();
    session.Expect("RETR L/F.M");
    // Both replies in one piece, so that the 425 is already held when the
    // wait for the data connection begins.
    session.Send(std::string(kRetrieving) + "\r\n425 Unable to open data connection.\r\n");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  EXPECT_THROW_MSG(connection.GetMember("L", "F", "M", lines), ReplyError,
                   "Unable to open data connection.\r\n");
  EXPECT_TRUE(connection.Connected());
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
}

// A host that connected, sent the member and confirmed the transfer before
// the client took the data connection: the data and the confirmation are
// both had, and the connection stays in step.
TEST(HostConnection, ConfirmationBeforeTheDataConnectionIsTakenIsKept) {
  // The data connection is opened, filled and closed, and both replies arrive, all before the
  // client accepts. The client must still read the queued connection and keep the 250 rather than
  // treat it as stray.
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    session.ExpectPort();
    session.Expect("RETR L/F.M");
    DataLink data = session.OpenData();
    data.Send("REC1\r\n");
    data.Close();
    session.Send(std::string(kRetrieving) + "\r\n" + kRetrieved + "\r\n");
    AcceptCommand(session, "RCMD CHKOBJ OBJ(L) OBJTYPE(*LIB)");
    session.WaitForClose();
  });
  TAS400Connection connection;
  connection.Client().SetWaitLimits(QuickLimits());
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  connection.GetMember("L", "F", "M", lines);
  EXPECT_EQ(All(lines), (std::vector<std::string>{"REC1"}));
  EXPECT_EQ(connection.RemoteCommand("CHKOBJ OBJ(L) OBJTYPE(*LIB)").code, 250);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
}

// The host never opens the data connection. The data_open limit fires, and because RETR's final
// reply is still owed, the connection is closed.
TEST(HostConnection, DataConnectionNeverOpenedTimesOut) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    BeginRetrieve(session, "RETR L/F.M");
    session.WaitForClose();
  });
  TAS400Connection connection;
  connection.Client().SetWaitLimits(QuickLimits());
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  EXPECT_THROW_MSG(connection.GetMember("L", "F", "M", lines), TimeoutError,
                   "Timed out waiting for the host to open the data connection.");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
}

// One record arrives and then nothing. The data_silence limit fires, and no partial records are
// stored.
TEST(HostConnection, StalledDataTimesOut) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    BeginRetrieve(session, "RETR L/F.M");
    DataLink data = session.OpenData();
    data.Send("REC1\r\n");
    session.WaitForClose();
  });
  TAS400Connection connection;
  connection.Client().SetWaitLimits(QuickLimits());
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  EXPECT_THROW_MSG(connection.GetMember("L", "F", "M", lines), TimeoutError,
                   "Timed out waiting for data from the host.");
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_PEER_OK(peer);
}

// A 20000-character greeting line is refused before the reply is parsed.
TEST(HostConnection, OverlongReplyLineIsRefused) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Send("220 " + std::string(20000, 'x') + "\r\n");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  EXPECT_THROW_MSG(connection.Connect(1000ms), ProtocolError, "Max line length exceeded.");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
}

// The std::string(ptr, 3) constructor keeps the NUL byte. A command carrying CR, LF or NUL is
// refused before it is written, and the connection stays usable.
TEST(HostConnection, CommandWithALineBreakIsNeverSent) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    AcceptCommand(session, "RCMD DSPLIB MYLIB");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  for (std::string member :
       {std::string("M\r\nDELE X"), std::string("M\nX"), std::string("M\0X", 3)}) {
    EXPECT_THROW(connection.GetMember("L", "F", member, lines), ProtocolError);
  }
  EXPECT_THROW(connection.RemoteCommand("DLTLIB A\r\nRCMD DLTLIB B"), ProtocolError);
  EXPECT_EQ(connection.RemoteCommand("DSPLIB MYLIB").code, 250);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  // The script accepts only DSPLIB after the login, so any stray line written by a refused call
  // would have broken it.
  EXPECT_EQ(peer.Commands().back(), "RCMD DSPLIB MYLIB");
}

TEST(HostConnection, LoginWithALineBreakIsRefusedBeforeConnecting) {
  std::uint16_t port;
  {
    // The listener closes at the end of the block, so nothing listens on the port. A connect
    // attempt would fail with a refused-connection SocketError, so a ProtocolError shows that the
    // check ran first.
    testing::FullBacklogListener closed;
    port = closed.Port();
  }
  TAS400Connection connection;
  connection.Profile.host = "127.0.0.1:" + std::to_string(port);
  connection.Profile.user = "DEVUSER";
  connection.Profile.password = "x\r\nDELE QGPL/QCLSRC.X";
  EXPECT_THROW(connection.Connect(1000ms), ProtocolError);
  connection.Profile.user = "DEV\nUSER";
  connection.Profile.password = "x";
  EXPECT_THROW(connection.Connect(1000ms), ProtocolError);
}

TEST(HostConnection, PasswordNeverReachesTheTrace) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    session.WaitForClose();
  });
  TAS400Connection connection;
  std::string trace;
  // The hook gets each traced line: "> " for sent, "< " for received, "* " for notes. The password
  // is masked as ****.
  connection.SetHooks({.trace = [&](std::string_view line) { trace.append(line).append("\n"); }});
  PointAt(connection, peer);
  connection.Connect(1000ms);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_NE(trace.find("> PASS ****\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("secret"), std::string::npos) << trace;
  EXPECT_NE(trace.find("< 230 DEVUSER logged on.\n"), std::string::npos) << trace;
}

// A process on another address that connects to the data port first is not
// the host: its connection is closed and the host's own is taken.
TEST(HostConnection, DataConnectionFromAnotherAddressIsRefused) {
  ScriptedPeer peer([](PeerSession& session) {
    LoginThenType(session);
    BeginRetrieve(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS");
    DataLink thief = session.OpenData("127.0.0.2");
    thief.Send("STOLEN\r\n");
    thief.Close();
    DataLink data = session.OpenData();
    data.Send("REAL\r\n");
    data.Close();
    session.Reply(kRetrieved);
    BeginUpload(session, "STOR MYLIB/CUSTOMERS.CUSTOMERS");
    // The foreign connection on the upload side gets no bytes. The upload goes only to the next
    // connection, from the control peer.
    DataLink listener = session.OpenData("127.0.0.2");
    EXPECT_EQ(listener.ReceiveAll(), "");
    session.OpenData().ReceiveAll();
    session.Reply("226 File transfer completed successfully.");
    session.WaitForClose();
  });
  TAS400Connection connection;
  std::string trace;
  connection.SetHooks({.trace = [&](std::string_view line) { trace.append(line).append("\n"); }});
  PointAt(connection, peer);
  connection.Connect(1000ms);
  Lines lines;
  connection.GetMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines);
  EXPECT_EQ(All(lines), (std::vector<std::string>{"REAL"}));
  Lines upload;
  upload.Add("SECRET DATA");
  connection.PutMember("MYLIB", "CUSTOMERS", "CUSTOMERS", upload, false);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.ReceivedData(), "SECRET DATA\r\n");
  // The refusal is noted in the trace with the foreign address.
  EXPECT_NE(trace.find("* Refused a data connection from 127.0.0.2"), std::string::npos) << trace;
}

// A reply that never ends must not hold the client, nor fill its memory.
TEST(HostConnection, EndlessMultiLineReplyFails) {
  // Each Send writes 1000 lines of 52 bytes, 52000 bytes. The 1 MiB cap, 1048576 bytes, is passed
  // during the 21st of the 200 writes, about 10.4 MB in all.
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220-QTCP at VELMORA.DEMO.");
    std::string lines;
    for (int i = 0; i < 1000; ++i)
      lines += "220-and more of the same greeting, line after line\r\n";
    // Sending fails once the client gives up and closes, and the script swallows that so the peer
    // still ends without fault.
    try {
      for (int i = 0; i < 200; ++i) session.Send(lines);
    } catch (const std::exception&) {
      // The client gave up and closed the connection.
    }
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  EXPECT_THROW_MSG(connection.Connect(1000ms), ProtocolError,
                   "The host's reply is longer than 1 MiB.");
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
}

// Downloads and then uploads one member in passive mode; open_data is the
// peer's side of the passive command before each transfer.
void PassiveRoundTrip(PeerSession& session, const std::function<void(int)>& open_data) {
  // open_data gets 0 before the download and 1 before the upload, so a script can answer the two
  // passive commands differently.
  LoginThenType(session);
  open_data(0);
  session.Expect("RETR MYLIB/CUSTOMERS.CUSTOMERS");
  // In passive mode the client connects to the host, so the peer accepts first and only then sends
  // the 150.
  DataLink data = session.AcceptData();
  session.Reply(kRetrieving);
  data.Send("REC1\r\n");
  data.Close();
  session.Reply(kRetrieved);
  open_data(1);
  session.Expect("STOR MYLIB/CUSTOMERS.CUSTOMERS");
  DataLink upload = session.AcceptData();
  session.Reply("150 Sending file.");
  upload.ReceiveAll();
  session.Reply("226 File transfer completed successfully.");
  session.WaitForClose();
}

// passive is set before Connect. No command in the whole session may start with PORT.
void GetAndPutInPassiveMode(ScriptedPeer& peer) {
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Profile.passive = true;
  connection.Connect(1000ms);
  Lines lines;
  connection.GetMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines);
  EXPECT_EQ(All(lines), (std::vector<std::string>{"REC1"}));
  connection.PutMember("MYLIB", "CUSTOMERS", "CUSTOMERS", lines, false);
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.ReceivedData(), "REC1\r\n");
  for (const std::string& command : peer.Commands()) EXPECT_FALSE(command.starts_with("PORT"));
}

TEST(HostConnection, PassiveModeTakesEpsvWithAnyDelimiter) {
  // The EPSV reply is framed with the given delimiter, and both '!' and '|' must be parsed.
  for (char delimiter : {'!', '|'}) {
    ScriptedPeer peer([delimiter](PeerSession& session) {
      PassiveRoundTrip(session, [&](int) { session.ExpectEpsv(delimiter); });
    });
    GetAndPutInPassiveMode(peer);
    const Commands commands = peer.Commands();
    // One EPSV per transfer and no PASV.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "EPSV"), 2) << delimiter;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASV"), 0) << delimiter;
  }
}

// A host that does not know EPSV is asked PASV for the rest of the session,
// and the data connection goes to the control connection's peer even when
// the 227 reply names another host.
TEST(HostConnection, PassiveModeFallsBackToPasvAndConnectsToTheControlPeer) {
  for (std::string refusal : {"500 Unknown command.", "502 Command not implemented."}) {
    ScriptedPeer peer([refusal](PeerSession& session) {
      PassiveRoundTrip(session, [&](int transfer) {
        // EPSV is refused once, on the first transfer. After that only PASV is sent, so the
        // session has one EPSV and two PASV.
        if (transfer == 0) {
          session.Expect("EPSV");
          session.Reply(refusal);
          session.ExpectPasv("10,99,0,7");
        } else {
          session.ExpectPasv();
        }
      });
    });
    GetAndPutInPassiveMode(peer);
    const Commands commands = peer.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "EPSV"), 1) << refusal;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASV"), 2) << refusal;
  }
}

TEST(HostConnection, PassiveRepliesThatNameNoPortAreRefused) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> dialogue;  // command, reply
    std::string message;
  };
  // A 229 whose port field is "x", and a 227 after a refused EPSV with no numbers at all. The
  // messages quote the reply without its code.
  const Case cases[] = {
      {{{"EPSV", "229 Entering Extended Passive Mode (|||x|)"}},
       "The host's reply to EPSV names no port: Entering Extended Passive Mode (|||x|)"},
      {{{"EPSV", "502 Command not implemented."}, {"PASV", "227 Entering Passive Mode."}},
       "The host's reply to PASV names no port: Entering Passive Mode."},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer([&c](PeerSession& session) {
      LoginThenType(session);
      for (const auto& [command, reply] : c.dialogue) {
        session.Expect(command);
        session.Reply(reply);
      }
      session.WaitForClose();
    });
    TAS400Connection connection;
    PointAt(connection, peer);
    connection.Profile.passive = true;
    connection.Connect(1000ms);
    Lines lines;
    EXPECT_THROW_MSG(connection.GetMember("L", "F", "M", lines), ProtocolError, c.message);
    // Disconnect must still work after the refused passive reply.
    connection.Disconnect();
    EXPECT_PEER_OK(peer);
  }
}

// A server that refuses AUTH TLS is never sent the user or the password.
TEST(HostConnection, RefusedAuthTlsSendsNoUser) {
  // Refusal codes 500, 502 and 534 all end the connect. Only AUTH TLS is ever sent.
  for (const char* refusal : {"500 Unknown subcommand AUTH.", "502 Command not implemented.",
                              "534 Request denied for policy reasons."}) {
    ScriptedPeer peer([&](PeerSession& session) {
      session.Reply("220 ready");
      session.Expect("AUTH TLS");
      session.Reply(refusal);
      session.WaitForClose();
    });
    TAS400Connection connection;
    PointAt(connection, peer);
    connection.Profile.tls = true;
    EXPECT_THROW_MSG(connection.Connect(1000ms), TlsError,
                     "Host \"127.0.0.1\" refused TLS (AUTH TLS): " + std::string(refusal + 4));
    EXPECT_FALSE(connection.Connected());
    EXPECT_PEER_OK(peer);
    EXPECT_EQ(peer.Commands(), (Commands{"AUTH TLS"}));
  }
}

// A host that accepts AUTH TLS and then goes on in clear is told apart from
// a failed handshake, and gets neither user nor password.
TEST(HostConnection, HostAnsweringInClearAfterAuthTlsIsRefused) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 ready");
    session.Expect("AUTH TLS");
    // After the 234 the host goes on in plain text. The TLS handshake reads bytes that are not a
    // TLS record.
    session.Reply("234 AUTH TLS OK.");
    session.Reply("200 Nothing is protected here.");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Profile.tls = true;
#ifdef _WIN32
  // The detail text comes from the platform's TLS layer, so it differs between Windows and other
  // systems.
  const std::string detail = "its first bytes are not a TLS record.";
#else
  const std::string detail = "wrong version number (SSL routines).";
#endif
  EXPECT_THROW_MSG(connection.Connect(1000ms), TlsError,
                   "Host \"127.0.0.1\" did not answer in TLS after accepting AUTH TLS: " + detail);
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
  for (const std::string& command : peer.Commands()) {
    EXPECT_EQ(command.find("USER"), std::string::npos);
    EXPECT_EQ(command.find("secret"), std::string::npos);
  }
}

// A host that hangs up after accepting AUTH TLS fails the handshake, and the
// user and the password never follow.
TEST(HostConnection, HostHangingUpAfterAuthTlsGetsNoUser) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 ready");
    session.Expect("AUTH TLS");
    session.Reply("234 Proceed with negotiation.");
    // The host hangs up right after accepting AUTH TLS. Only the message prefix is checked, since
    // the rest comes from the TLS layer.
    session.Drop();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Profile.tls = true;
  try {
    connection.Connect(1000ms);
    ADD_FAILURE() << "connected without TLS";
  } catch (const TlsError& error) {
    EXPECT_TRUE(std::string_view(error.what())
                    .starts_with("The TLS handshake with host \"127.0.0.1\" failed: "))
        << error.what();
  }
  EXPECT_FALSE(connection.Connected());
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.Commands(), (Commands{"AUTH TLS"}));
}

// Other servers get no SITE subcommand of the IBM i host.
TEST(HostConnection, OnlyAnOs400HostGetsSiteNamefmt) {
  // A 215 that names another system leads to no SITE NAMEFMT. RCMD is still sent as written, and
  // its 500 is returned rather than raised.
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 ready");
    session.ExpectPrefix("USER ");
    session.Reply("331 Please specify the password.");
    session.ExpectPrefix("PASS ");
    session.Reply("230 Login successful.");
    session.Expect("TYPE I");
    session.Reply("200 Switching to Binary mode.");
    session.Expect("SYST");
    session.Reply("215 UNIX Type: L8");
    session.Expect("RCMD DSPLIB MYLIB");
    session.Reply("500 Unknown command.");
    session.WaitForClose();
  });
  TAS400Connection connection;
  PointAt(connection, peer);
  connection.Connect(1000ms);
  connection.RemoteCommand("DSPLIB MYLIB");
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.Commands(),
            (Commands{"USER devuser", "PASS secret", "TYPE I", "SYST", "RCMD DSPLIB MYLIB"}));
}

TEST(HostConnection, ConnectLimitPassing) {
  // The listener is expected never to accept, so the connect runs until its 1000ms limit. The
  // message names the host and port.
  testing::FullBacklogListener listener;
  TAS400Connection connection;
  connection.Profile.host = "127.0.0.1:" + std::to_string(listener.Port());
  EXPECT_THROW_MSG(
      connection.Connect(1000ms), TimeoutError,
      "Connect timed out.\r\nHost 127.0.0.1, port " + std::to_string(listener.Port()) + ".");
  EXPECT_FALSE(connection.Connected());
}

TEST(HostConnection, RefusedConnection) {
  // The listener is closed before the connect, so the connection is refused. The host name is
  // reported as given, "localhost".
  std::uint16_t port;
  {
    testing::FullBacklogListener closed;
    port = closed.Port();
  }
  TAS400Connection connection;
  connection.Profile.host = "localhost:" + std::to_string(port);
  EXPECT_THROW_MSG(connection.Connect(1000ms), SocketError,
                   "Socket Error # 10061\r\nConnection refused.\r\nHost localhost, port " +
                       std::to_string(port) + ".");
}

TEST(HostConnection, UnknownHostName) {
  // A name under .invalid cannot resolve, and either of the two error numbers is accepted. With no
  // port given, the message names port 21.
  TAS400Connection connection;
  connection.Profile.host = "no-such-host.invalid";
  try {
    connection.Connect(1000ms);
    FAIL() << "connected to a host that does not exist";
  } catch (const SocketError& error) {
    EXPECT_TRUE(error.Number() == 11001 || error.Number() == 11002) << error.what();
    EXPECT_TRUE(std::string_view(error.what()).ends_with("\r\nHost no-such-host.invalid, port 21."))
        << error.what();
  }
}

}  // namespace
}  // namespace velmora

// Checks the test support library against real sockets, processes and
// servers: what the scripted peer records and the faults it plays, the
// listener that never answers, the file and process helpers, and vsftpd.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <asio/ip/address_v4.hpp>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/bounded_io.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/full_backlog_listener.h"
#include "tests/support/host_scripts.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#ifndef _WIN32
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/vsftpd.h"
#endif

namespace velmora::testing {
namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;

tcp::endpoint Loopback(std::uint16_t port) {
  return {asio::ip::address_v4::loopback(), port};
}

// A minimal active-mode FTP client: enough to drive the peers and servers.
class TestClient {
 public:
  // The constructor connects at once, so a TestClient is made only after its server is listening.
  // io_ is declared first, so its context exists before control_ and listener_ are built from it.
  explicit TestClient(std::uint16_t port) : control_(io_.Context()), listener_(io_.Context()) {
    io_.Connect(control_, Loopback(port), "connecting");
  }

  // A whole reply, its lines joined by '\n'.
  std::string ReadReply() {
    // Lines are joined with '\n' rather than CR LF, so a reply compares directly with strings such
    // as kGreeting.
    std::string reply;
    for (;;) {
      const std::string line = ReadLine();
      reply += (reply.empty() ? "" : "\n") + line;
      // A reply ends at a line whose code matches the first line's code and is followed by a
      // space. For kGreeting, "220-QTCP…" goes on and "220 Connection…" ends it. A one-line reply
      // such as "220 ready" compares with itself and ends at once.
      if (line.size() >= 4 && line[3] == ' ' && line.compare(0, 3, reply, 0, 3) == 0) return reply;
    }
  }
  void Send(std::string_view line) { io_.Write(control_, std::string(line) + "\r\n", "sending"); }
  std::string Command(std::string_view line) {
    Send(line);
    return ReadReply();
  }
  // Listens for a data connection and sends its PORT command.
  std::string Port() {
    // Each call replaces the listener with a new one on a port the system picks, so only the
    // latest PORT can be accepted.
    listener_ = tcp::acceptor(io_.Context(), Loopback(0));
    const unsigned port = listener_.local_endpoint().port();
    // The port is split into high and low bytes. For example, 50000 becomes "195,80", because
    // 195*256+80 = 50000.
    return Command("PORT 127,0,0,1," + std::to_string(port / 256) + "," +
                   std::to_string(port % 256));
  }
  tcp::socket AcceptData() { return io_.Accept(listener_, "accepting the data connection"); }
  std::string ReadAll(tcp::socket& socket) {
    std::string bytes;
    // ReadSome appends to bytes and returns false at an orderly end. A reset instead surfaces as
    // the std::system_error that PeerFaultTest catches.
    while (io_.ReadSome(socket, bytes, "reading")) {
    }
    return bytes;
  }
  void Write(tcp::socket& socket, std::string_view bytes) { io_.Write(socket, bytes, "writing"); }
  tcp::socket& Control() { return control_; }

 private:
  std::string ReadLine() {
    for (;;) {
      // Bytes past the first CR LF stay in pending_, because one read may carry several lines or
      // only part of one.
      if (const std::size_t end = pending_.find("\r\n"); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        return line;
      }
      if (!io_.ReadSome(control_, pending_, "reading a reply")) {
        // A close before a full line is an error, since ReadReply cannot end without a final line.
        throw std::runtime_error("the server closed the control connection");
      }
    }
  }

  BoundedIo io_;
  tcp::socket control_;
  tcp::acceptor listener_;
  std::string pending_;
};

// This is the two-line greeting that the peer's Login() sends, joined as ReadReply joins it.
constexpr std::string_view kGreeting =
    "220-QTCP at VELMORA.DEMO.\n220 Connection will close if idle more than 5 minutes.";

TEST(ScriptedPeerTest, RecordsTheDialogueAndDataBothWays) {
  const std::string download = "FIRST LINE\r\nSECOND\r\n";
  // The explicit length keeps the NUL and the bytes after it. The 7 bytes mix NUL, 0xff, CR LF and
  // a bare LF, to show data is recorded without change.
  const std::string upload("A\0\xff\r\nB\n", 7);
  // The script runs on the peer's thread. Each step must meet the client's matching step below, in
  // the same order.
  ScriptedPeer peer([&](PeerSession& session) {
    session.Login();
    session.ExpectPort();
    session.Expect("RETR LIB/FILE.MBR");
    session.Reply("150 Retrieving member MBR in file FILE in library LIB.");
    DataLink out = session.OpenData();
    out.Send(download);
    out.Close();
    session.Reply("250 File transfer completed successfully.");
    session.ExpectPort();
    session.Expect("STOR LIB/FILE.NEW");
    session.Reply("150 Sending file to member NEW in file FILE in library LIB.");
    // ReceiveAll returns only when the client closes its data socket; the bytes land in
    // ReceivedData().
    session.OpenData().ReceiveAll();
    session.Reply("226 File transfer completed successfully.");
    session.WaitForClose();
  });

  TestClient client(peer.Port());
  EXPECT_EQ(client.ReadReply(), kGreeting);
  EXPECT_EQ(client.Command("USER tester"), "331 Enter password.");
  EXPECT_EQ(client.Command("PASS secret"), "230 TESTER logged on.");
  EXPECT_EQ(client.Command("TYPE A"), "200 Representation type is ASCII nonprint.");
  EXPECT_EQ(client.Command("SYST"),
            "215  OS/400 is the remote operating system. The TCP/IP version is \"V7R5M0\".");
  EXPECT_EQ(client.Command("SITE NAMEFMT 0"), "250  Now using naming format \"0\".");
  EXPECT_EQ(client.Port(), "200 PORT subcommand request successful.");
  client.Send("RETR LIB/FILE.MBR");
  EXPECT_EQ(client.ReadReply(), "150 Retrieving member MBR in file FILE in library LIB.");
  tcp::socket in = client.AcceptData();
  EXPECT_EQ(client.ReadAll(in), download);
  EXPECT_EQ(client.ReadReply(), "250 File transfer completed successfully.");
  // The second PORT reply and the 150 reply are read but not checked, only to keep the dialogue in
  // step.
  client.Port();
  client.Send("STOR LIB/FILE.NEW");
  client.ReadReply();
  tcp::socket out = client.AcceptData();
  client.Write(out, upload);
  out.close();
  EXPECT_EQ(client.ReadReply(), "226 File transfer completed successfully.");
  client.Send("QUIT");
  // Closing control lets the script's WaitForClose() return; that call records QUIT as a command.
  client.Control().close();

  EXPECT_PEER_OK(peer);
  std::vector<std::string> commands = peer.Commands();
  // PORT lines carry a port the system chose, so they are reduced to "PORT" before the list is
  // compared.
  for (std::string& command : commands) {
    if (command.starts_with("PORT 127,0,0,1,")) command = "PORT";
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"USER tester", "PASS secret", "TYPE A", "SYST",
                                                "SITE NAMEFMT 0", "PORT", "RETR LIB/FILE.MBR",
                                                "PORT", "STOR LIB/FILE.NEW", "QUIT"}));
  EXPECT_EQ(peer.ReceivedData(), upload);
}

TEST(ScriptedPeerTest, ReportsAMismatchedCommand) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 ready");
    session.Expect("NOOP");
    session.ExpectPrefix("USER ");
    session.WaitForClose();
  });
  TestClient client(peer.Port());
  client.ReadReply();
  // The trailing space makes this differ from the exact "NOOP" the script expects.
  client.Send("NOOP ");
  // This fails ExpectPrefix("USER "), but the script still goes on to WaitForClose().
  client.Send("PASS x");
  client.Control().close();
  EXPECT_NONFATAL_FAILURE(EXPECT_PEER_OK(peer), "expected \"NOOP\", received \"NOOP \"");
  // Finish() is called a second time here and must still report both failures, in the order
  // recorded.
  EXPECT_EQ(peer.Finish(), (std::vector<std::string>{
                               "expected \"NOOP\", received \"NOOP \"",
                               "expected a command starting with \"USER \", received \"PASS x\""}));
}

TEST(ScriptedPeerTest, ReportsAClientThatNeverConnects) {
  // With a 200 ms wait limit and no client, the script stops waiting for the connection.
  ScriptedPeer peer([](PeerSession& session) { session.Reply("220 ready"); }, 200ms);
  EXPECT_EQ(peer.Finish(), std::vector<std::string>{
                               "script stopped: waiting for the client to connect: timed out"});
}

TEST(ScriptedPeerTest, DestructionEndsAStalledScript) {
  // Nothing checks the result. The client, declared later, is destroyed first, and the peer's
  // destructor must then end an hour-long stall instead of waiting for it.
  ScriptedPeer peer([](PeerSession& session) { session.Stall(std::chrono::hours(1)); });
  TestClient client(peer.Port());
}

// How the client sees the end of a connection the peer closes.
enum class End { kOrderly, kReset };

struct FaultCase {
  // This becomes the test name suffix, through the lambda passed to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  bool on_data;  // the data connection, else the control connection
  End end;
};

class PeerFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PeerFaultTest, ReachesTheClient) {
  const FaultCase fault = GetParam();
  if (fault.end == End::kReset && RunningUnderWine()) {
    GTEST_SKIP() << "Wine reports a reset as the end of the data or as error 59";
  }
  ScriptedPeer peer([fault](PeerSession& session) {
    session.Reply("220 ready");
    if (fault.on_data) {
      session.ExpectPort();
      DataLink data = session.OpenData();
      // Both branches are void calls; the conditional only picks which ending the client sees.
      fault.end == End::kReset ? data.Reset() : data.Close();
      session.WaitForClose();
    } else {
      // Only once the client has its connection and the greeting: a reset
      // that came sooner could fail the client's connect itself.
      session.Expect("NOOP");
      fault.end == End::kReset ? session.Reset() : session.Drop();
    }
  });
  TestClient client(peer.Port());
  client.ReadReply();
  // The optional keeps the data socket alive for the rest of the test, so watched can point at it.
  std::optional<tcp::socket> data;
  tcp::socket* watched = &client.Control();
  if (fault.on_data) {
    client.Port();
    watched = &data.emplace(client.AcceptData());
  } else {
    client.Send("NOOP");
  }
  if (fault.end == End::kOrderly) {
    // The peer sends no bytes, so an orderly end shows as an empty read that does not throw.
    EXPECT_EQ(client.ReadAll(*watched), "");
  } else {
    try {
      client.ReadAll(*watched);
      // Reaching here means ReadAll() ended without an error, so no reset arrived.
      ADD_FAILURE() << "no reset";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), asio::error::connection_reset);
    }
  }
  // In the data cases this ends the script's WaitForClose(). In the control cases the peer has
  // already closed.
  client.Control().close();
  EXPECT_PEER_OK(peer);
}

INSTANTIATE_TEST_SUITE_P(Faults, PeerFaultTest,
                         ::testing::Values(FaultCase{"Drop", false, End::kOrderly},
                                           FaultCase{"Reset", false, End::kReset},
                                           FaultCase{"DataClose", true, End::kOrderly},
                                           FaultCase{"DataReset", true, End::kReset}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FullBacklogListenerTest, AConnectAttemptHangs) {
  FullBacklogListener listener;
  BoundedIo io;
  tcp::socket socket(io.Context());
  // The listener never completes a connect, so BoundedIo must give up at the given 2.5 s deadline
  // with WaitFailed.
  EXPECT_THROW(
      io.Connect(socket, Loopback(listener.Port()), "connecting", BoundedIo::Clock::now() + 2500ms),
      WaitFailed);
}

TEST(TempDirTest, KeepsExactBytesAndIsRemoved) {
  // The 18 bytes hold CR LF, a bare LF, a lone CR, a NUL and non-ASCII bytes. Any newline
  // translation or early stop at NUL would change them.
  const std::string bytes("one\r\ntwo\nthree\r\0\xe8\x1a", 18);
  std::string path;
  {
    // The inner scope destroys the TempDir before checking that its folder is gone.
    TempDir dir;
    path = dir.Path();
    // The trailing separator lets callers append a relative name directly, as the next lines do.
    EXPECT_EQ(path.back(), std::filesystem::path::preferred_separator);
    // The LIB and FILE folders do not exist yet, so Write() must create them.
    dir.Write("LIB/FILE/MEMBER.RPGLE", bytes);
    EXPECT_EQ(ReadFileBytes(path + "LIB/FILE/MEMBER.RPGLE"), bytes);
    EXPECT_FALSE(dir.Exists("LIB/FILE/OTHER"));
    EXPECT_THROW(dir.Read("LIB/FILE/OTHER"), std::runtime_error);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

void ThrowRuntimeError() {
  throw std::runtime_error("Connect timed out.");
}

TEST(ExpectThrowMsgTest, PassesOnlyForTheTypeAndExactMessage) {
  EXPECT_THROW_MSG(ThrowRuntimeError(), std::runtime_error, "Connect timed out.");
  // Catching through the base class still passes, as long as the message matches.
  EXPECT_THROW_MSG(ThrowRuntimeError(), std::exception, "Connect timed out.");
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROW_MSG(ThrowRuntimeError(), std::runtime_error, "Connect timed out"),
      "it throws std::runtime_error with message \"Connect timed out.\"");
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROW_MSG(ThrowRuntimeError(), std::logic_error, "Connect timed out."),
      "it throws a different exception");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(throw 1, std::runtime_error, "x"),
                          "not a std::exception");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG((void)0, std::runtime_error, "x"), "it throws nothing");
}

TEST(AfterLoginTest, GivesWhatFollowsTheLoginAndFailsADialogueWithoutOne) {
  using Lines = std::vector<std::string>;
  // This is a complete IBM i login: USER, PASS, a TYPE, SYST, then SITE NAMEFMT 0. AfterLogin()
  // gives what follows it.
  const Lines login{"USER TESTER", "PASS ****", "TYPE I", "SYST", "SITE NAMEFMT 0"};
  Lines dialogue = login;
  dialogue.push_back("RCMD CRTLIB LIB(NEWLIB)");
  EXPECT_EQ(AfterLogin(dialogue), Lines{"RCMD CRTLIB LIB(NEWLIB)"});
  EXPECT_EQ(AfterLogin(login), Lines{});

  // Each dialogue must raise the failure and come back unchanged. The last one shows the login has
  // to start the dialogue, not just appear in it.
  const Lines without_a_login[] = {
      {},
      {"USER TESTER", "PASS ****"},                                     // refused
      {"USER TESTER", "TYPE I", "SYST", "SITE NAMEFMT 0", "TYPE A"},    // no password
      {"USER TESTER", "PASS ****", "TYPE I", "SYST", "RCMD DSPLIB X"},  // not an IBM i host
      {"AUTH TLS", "USER TESTER", "PASS ****", "TYPE I", "SYST", "SITE NAMEFMT 0"},
  };
  for (const Lines& lines : without_a_login) {
    Lines rest;
    EXPECT_NONFATAL_FAILURE(rest = AfterLogin(lines), "does not begin with a login");
    EXPECT_EQ(rest, lines);
  }
}

#ifndef _WIN32

TEST(RunProgramTest, PassesInputAndEnvironmentAndCollectsOutput) {
  // At 1 MiB, cat blocks on stdout unless RunProgram reads output while it still feeds stdin.
  const std::string input(1 << 20, 'x');  // more than a pipe holds
  // The script writes to stderr, echoes stdin, appends the environment value and exits with 3, so
  // each channel is checked on its own.
  const ProgramResult result =
      RunProgram("/bin/sh", {"-c", "printf err >&2; cat; printf \"$SELFTEST_VALUE\"; exit 3"},
                 {{"SELFTEST_VALUE", "value"}}, input);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, input + "value");
  EXPECT_EQ(result.err, "err");
}

TEST(RunProgramTest, KillsAProgramPastItsLimit) {
  // A 30 s sleep against a 200 ms limit must end in an exception, not a 30 s wait.
  EXPECT_THROW(RunProgram("/bin/sleep", {"30"}, {}, {}, 200ms), std::runtime_error);
}

TEST(RunProgramTest, ProgramsInheritNoSocketOfTheTest) {
  BoundedIo io;
  // The open listener is a socket that an inherited descriptor would show as an extra entry in the
  // child's fd list.
  tcp::acceptor listener(io.Context(), Loopback(0));
  const ProgramResult result = RunProgram("/bin/sh", {"-c", "ls /proc/self/fd"});
  EXPECT_EQ(result.out, "0\n1\n2\n3\n");  // 3: the directory ls reads
}

// Stands in for hostsim: reports its port, serves one connection and keeps
// its command line and the command it received.
constexpr std::string_view kStandIn = R"(import socket, sys
args = sys.argv[1:]
root = args[args.index("--root") + 1]
transcript = args[args.index("--transcript") + 1]
open(root + "args", "w").write("\n".join(args))
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen()
print("listening on 127.0.0.1:%d" % server.getsockname()[1], flush=True)
connection, _ = server.accept()
connection.sendall(b"220 stand-in\r\n")
line = connection.makefile("rb").readline().decode().rstrip("\r\n")
open(transcript, "w").write(line + "\n")
connection.sendall(b"221 bye\r\n")
)";

TEST(HostSimTest, StartsTheServerWithItsCommandLine) {
  TempDir scripts;
  scripts.Write("stand_in.py", kStandIn);
  HostSim host({.users = {"A:B", "C:D"},
                .demo = true,
                .language = "en",
                .program = scripts.Path() + "stand_in.py"});
  TestClient client(host.Port());
  EXPECT_EQ(client.ReadReply(), "220 stand-in");
  EXPECT_EQ(client.Command("QUIT"), "221 bye");
  EXPECT_EQ(host.TranscriptLines(), std::vector<std::string>{"QUIT"});
  // Root() ends in a separator. The first parent_path() only drops that separator, and the second
  // gives the folder that holds root, where the transcript is expected.
  EXPECT_EQ(ReadFileBytes(host.Root() + "args"),
            "--root\n" + host.Root() +
                "\n--listen\n127.0.0.1:0\n--user\nA:B\n--user\nC:D\n--demo\n--language\nen\n"
                "--transcript\n" +
                std::filesystem::path(host.Root()).parent_path().parent_path().string() +
                "/transcript");
}

TEST(HostSimTest, RunsTheSubstituteHost) {
  HostSim host({.users = {"DEV:DEMO"}, .demo = true});
  TestClient client(host.Port());
  // Only the prefix is fixed; the rest of the greeting names the host.
  EXPECT_TRUE(client.ReadReply().starts_with("220-QTCP at "));
  // The name is sent in lower case and comes back in upper case in the 230 reply.
  EXPECT_EQ(client.Command("USER dev"), "331 Enter password.");
  EXPECT_EQ(client.Command("PASS DEMO"), "230 DEV logged on.");
  EXPECT_EQ(client.Port(), "200 PORT subcommand request successful.");
  EXPECT_EQ(client.Command("RETR DEMOLIB/QRPGLESRC.ORD001"),
            "150 Retrieving member ORD001 in file QRPGLESRC in library DEMOLIB.");
  tcp::socket in = client.AcceptData();
  EXPECT_FALSE(client.ReadAll(in).empty());
  EXPECT_EQ(client.ReadReply(), "250 File transfer completed successfully.");
  EXPECT_EQ(client.Command("QUIT"), "221 QUIT subcommand received.");
  const std::vector<std::string> transcript = host.TranscriptLines();
  // The five lines are USER, PASS, PORT, RETR and QUIT; the log is printed only when the count is
  // wrong.
  ASSERT_EQ(transcript.size(), 5u) << host.Log();
  EXPECT_EQ(transcript[1], "PASS ****");
  EXPECT_EQ(transcript[4], "QUIT");
  // The demo data keeps a member as LIB/FILE/MEMBER.MBR under the root.
  EXPECT_TRUE(std::filesystem::exists(host.Root() + "DEMOLIB/QRPGLESRC/ORD001.MBR"));
}

TEST(HostSimTest, ReportsAServerThatDoesNotStart) {
  TempDir scripts;
  scripts.Write("broken.py", "import sys\nsys.exit('no such option')\n");
  // The script exits at once, so the constructor must throw rather than wait for a port.
  EXPECT_THROW(HostSim({.program = scripts.Path() + "broken.py"}), std::runtime_error);
}

TEST(VsftpdTest, StoresAndRetrievesALibFileMemberPath) {
  Vsftpd server;
  WriteFileBytes(server.Root() + "LIB/FILE.MEMBER", "ONE\nTWO\n");
  TestClient client(server.Port());
  EXPECT_TRUE(client.ReadReply().starts_with("220"));
  // The configuration allows anonymous logins without a password, so USER alone is answered 230.
  EXPECT_TRUE(client.Command(std::string("USER ") + Vsftpd::kUser).starts_with("230"));
  EXPECT_TRUE(client.Command("TYPE A").starts_with("200"));
  EXPECT_TRUE(client.Port().starts_with("200"));
  EXPECT_TRUE(client.Command("RETR LIB/FILE.MEMBER").starts_with("150"));
  tcp::socket in = client.AcceptData();
  // In ASCII mode vsftpd sends each stored LF as CR LF.
  EXPECT_EQ(client.ReadAll(in), "ONE\r\nTWO\r\n");
  EXPECT_TRUE(client.ReadReply().starts_with("226"));

  EXPECT_TRUE(client.Port().starts_with("200"));
  EXPECT_TRUE(client.Command("STOR LIB/NEW.MEMBER").starts_with("150"));
  tcp::socket out = client.AcceptData();
  client.Write(out, "X\r\nY\r\n");
  out.close();
  EXPECT_TRUE(client.ReadReply().starts_with("226"));
  // On upload, ASCII mode turns each CR LF back into a bare LF.
  EXPECT_EQ(ReadFileBytes(server.Root() + "LIB/NEW.MEMBER"), "X\nY\n");
  EXPECT_TRUE(client.Command("QUIT").starts_with("221")) << server.Log();
}

#endif

}  // namespace
}  // namespace velmora::testing

// velmora-cli facing what an attacker or an unlucky user puts in its way: a
// host whose replies carry terminal control sequences and a NUL, and special
// files (a FIFO, a link to /dev/zero) as the settings file or as a source
// file to send. Each run is bounded by RunProgram's limit, so a program that
// blocks fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/report_read_again.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::BeforeReportReadAgain;
using testing::HostSim;
using testing::PeerSession;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScriptedPeer;
using testing::TempDir;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

bool HasRawControls(const std::string& text) {
  for (char c : text) {
    if (c == '\x1b' || c == '\x07' || c == '\0') return true;
  }
  return false;
}

TEST(CliHostileReply, ControlCharactersOfTheHostAreShownAsEscapes) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Reply("220 Ready.");
    session.ExpectPrefix("USER ");
    session.Reply("331 Enter password.");
    session.ExpectPrefix("PASS ");
    // Retitles the terminal, then clears it; the NUL would have ended the message.
    session.Send(
        std::string_view("530-\x1b]0;owned\x07Log on refused\r\n"
                         "530 \x1b[2J\0 by the host.\r\n",
                         54));
    session.WaitForClose();
  });
  TempDir work;
  ProgramResult result = RunProgram(VELMORA_CLI_PATH,
                                    {"--host", peer.Address(), "--user", "devuser", "--trace",
                                     "--work-dir", work.Path(), "getdata", "MYLIB", "CUSTOMERS"},
                                    {{"VELMORA_PASSWORD", "secret"}}, {}, 20s);
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(HasRawControls(result.err)) << result.err;
  EXPECT_NE(result.err.find("< 530-\\x1b]0;owned\\x07Log on refused\n"
                            "< 530 \\x1b[2J\\x00 by the host.\n"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(
      result.err.ends_with("\n\\x1b]0;owned\\x07Log on refused\r\n"
                           "\\x1b[2J\\x00 by the host.\n"))
      << result.err;
}

// The settings file in a special shape: read as empty, said once on standard
// error, and the run goes on to its own complaint about the missing host.
class CliSpecialSettingsFile : public ::testing::Test {
 protected:
  ProgramResult RunWithoutHost() {
    return RunProgram(VELMORA_CLI_PATH, {"--work-dir", work.Path(), "getdata", "MYLIB", "CUST"},
                      {{"VELMORA_PASSWORD", "secret"}}, {}, 20s);
  }
  std::string Settings() const { return work.Path() + "Velmora.ini"; }

  void ExpectReadAsEmpty(const std::string& notice) {
    ProgramResult result = RunWithoutHost();
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_TRUE(result.err.starts_with(notice + "\nNo host: give --host or set Sistema in "
                                                "Velmora.ini.\n"))
        << result.err;
  }

  TempDir work;
};

TEST_F(CliSpecialSettingsFile, FifoDoesNotBlock) {
  ASSERT_EQ(::mkfifo(Settings().c_str(), 0600), 0);
  ExpectReadAsEmpty("Cannot open file \"" + Settings() + "\". Not a regular file.");
}

TEST_F(CliSpecialSettingsFile, LinkToDevZeroIsNotRead) {
  std::filesystem::create_symlink("/dev/zero", Settings());
  ExpectReadAsEmpty("Cannot open file \"" + Settings() + "\". Not a regular file.");
}

TEST_F(CliSpecialSettingsFile, FileOverOneMebibyteIsReadAsEmpty) {
  work.Write("Velmora.ini", "[PARAMS]\r\nSistema=127.0.0.1:1\r\n" + std::string(1 << 20, ';'));
  ExpectReadAsEmpty("Settings file \"" + Settings() + "\" read as empty: larger than 1 MiB.");
}

TEST(CliSpecialSourceFile, FifoToSendFailsBeforeAnythingIsSentForIt) {
  HostSim host;
  TempDir local;
  local.Write("src/A.RPGLE", "A\r\n");
  local.Write("src/B.RPGLE", "B\r\n");
  const std::string fifo = local.Path() + "src/P.RPGLE";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ProgramResult result = RunProgram(
      VELMORA_CLI_PATH,
      {"--host", host.Address(), "--user", "TESTER", "--work-dir", local.Path(), "putfiles",
       "NEWLIB", "QSRC", local.Path() + "src/A.RPGLE", fifo, local.Path() + "src/B.RPGLE"},
      {{"VELMORA_PASSWORD", "SECRET"}}, {}, 20s);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(
      result.err.ends_with("Sending P.RPGLE (2/3)...\n1 of 3 files sent, stopped at "
                           "P.RPGLE\nCannot open file \"" +
                           fifo + "\". Not a regular file.\n"))
      << result.err;
  const Strings sent = host.TranscriptLines();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(BeforeReportReadAgain(sent).back(),
            "RCMD CHGPFM FILE(NEWLIB/QSRC) MBR(A) SRCTYPE(RPGLE) TEXT(' ')");
}

}  // namespace
}  // namespace velmora

// GetData and SetData of a file of packed, zoned, binary, date and character
// fields (DEMOLIB/ORDERS of the substitute host) through velmora-cli: as
// text they stop before anything moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::ProgramResult;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::TempDir;

constexpr char kTextRefusal[] =
    "DEMOLIB/ORDERS cannot be moved as text: its field ORDNO is packed decimal, whose bytes a "
    "text transfer corrupts. The CSV format moves it safely.";

class DataFormatTest : public ::testing::Test {
 protected:
  DataFormatTest() : host_(HostSimOptions{.users = {"DEVUSER:Secret1"}, .demo = true}) {}

  ProgramResult Cli(const std::vector<std::string>& command) {
    std::vector<std::string> args = {"--host",  host_.Address(), "--user",
                                     "devuser", "--work-dir",    work_.Path()};
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "Secret1"}});
  }

  std::string Orders() const { return ReadFileBytes(host_.Root() + "DEMOLIB/ORDERS/ORDERS.MBR"); }
  // The commands the host received since it had received `before`.
  std::vector<std::string> SentSince(std::size_t before) const {
    const std::vector<std::string> lines = host_.TranscriptLines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
  }
  bool AnySent(std::size_t before, std::string_view prefix) const {
    for (const std::string& line : SentSince(before)) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }

  HostSim host_;
  TempDir work_;
};

TEST_F(DataFormatTest, AsTextBothStopBeforeTheTransferNamingTheField) {
  const std::string before = Orders();
  ProgramResult got = Cli({"getdata", "DEMOLIB", "ORDERS"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_TRUE(got.err.ends_with(std::string(kTextRefusal) + "\n")) << got.err;
  EXPECT_FALSE(work_.Exists("DEMOLIB"));
  EXPECT_FALSE(AnySent(0, "RETR DEMOLIB/"));

  work_.Write("DEMOLIB/ORDERS.DATA", "whatever a user typed\r\n");
  const std::size_t sent = host_.TranscriptLines().size();
  got = Cli({"setdata", "DEMOLIB", "ORDERS"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_TRUE(got.err.ends_with(std::string(kTextRefusal) + "\n")) << got.err;
  EXPECT_FALSE(AnySent(sent, "STOR"));
  EXPECT_EQ(Orders(), before);
}

}  // namespace
}  // namespace velmora

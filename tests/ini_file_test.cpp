// The INI layer on real files: reading with defaults, the file read once and
// written only by Save, writing one key while every other byte stays, failures
// to write, and files that are not read: a FIFO and a file over the size
// limit.
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/temp_dir.h"
#include "text/error.h"

namespace velmora {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) { testing::WriteFileBytes(path_, bytes); }
  std::string Read() const { return testing::ReadFileBytes(path_); }

  testing::TempDir folder_;
  std::string path_ = folder_.Path() + "Velmora.ini";
};

TEST_F(IniFileTest, ReadsValuesWithoutRegardToCase) {
  Write(
      "; settings\r\n[other]\r\nSistema=wrong\r\n[params]\r\n  SISTEMA =  host1  \r\nUtente=\r\n"
      "Lib=A=B\r\n[next]\r\nFile=no\r\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("PARAMS", "Sistema", "d"), "host1");
  EXPECT_EQ(ini.ReadString("PARAMS", "Utente", "d"), "");
  EXPECT_EQ(ini.ReadString("PARAMS", "Lib", "d"), "A=B");
  EXPECT_EQ(ini.ReadString("PARAMS", "File", "d"), "d");
  EXPECT_EQ(ini.ReadString("MISSING", "Sistema", "d"), "d");
}

TEST_F(IniFileTest, MissingFileGivesTheDefaultAndIsNotCreated) {
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("PARAMS", "Sistema", "fallback"), "fallback");
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(IniFileTest, LongValuesAreCut) {
  Write("[PARAMS]\nSistema=" + std::string(3000, 'h') + "\n");
  EXPECT_EQ(IniFile(path_).ReadString("PARAMS", "Sistema", "").size(), IniFile::kMaxValue);
}

struct WriteCase {
  std::string before;
  std::string after;
};

class IniWriteTest : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheKeyLine) {
  Write(GetParam().before);
  IniFile ini(path_);
  ini.WriteString("PARAMS", "Sistema", "host2");
  ini.Save();
  EXPECT_EQ(Read(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniWriteTest,
    ::testing::Values(WriteCase{"", "[PARAMS]\r\nSistema=host2\r\n"},
                      WriteCase{"[PARAMS]\r\nsistema=old\r\nUtente=U\r\n",
                                "[PARAMS]\r\nsistema=host2\r\nUtente=U\r\n"},
                      WriteCase{"; keep me\n[Params]\nUtente=U\n\n[Other]\nx=1\n",
                                "; keep me\n[Params]\nUtente=U\nSistema=host2\r\n\n[Other]\nx=1\n"},
                      WriteCase{"[PARAMS]\nUtente=U", "[PARAMS]\nUtente=U\r\nSistema=host2\r\n"},
                      WriteCase{"[Other]\nx=1", "[Other]\nx=1\r\n[PARAMS]\r\nSistema=host2\r\n"}));

TEST_F(IniFileTest, WrittenValuesReadBack) {
  IniFile ini(path_);
  ini.WriteString("PARAMS", "Sistema", "h");
  ini.WriteString("PARAMS", "Utente", "DEVUSER");
  ini.WriteString("PARAMS", "Sistema", "");
  EXPECT_EQ(ini.ReadString("PARAMS", "Sistema", "d"), "");
  EXPECT_EQ(ini.ReadString("PARAMS", "Utente", "d"), "DEVUSER");
  ini.Save();
  EXPECT_EQ(Read(), "[PARAMS]\r\nSistema=\r\nUtente=DEVUSER\r\n");
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(IniFileTest, RemoveKeyTakesOutItsLineAndNothingElse) {
  Write("[A]\r\nK=1\r\nL=2\r\n[B]\r\nK=3\r\n");
  IniFile ini(path_);
  ini.RemoveKey("a", "k");
  ini.RemoveKey("A", "missing");
  ini.RemoveKey("C", "K");
  EXPECT_FALSE(ini.Read("A", "K").has_value());
  EXPECT_EQ(ini.ReadString("A", "L", ""), "2");
  EXPECT_EQ(ini.ReadString("B", "K", ""), "3");
  ini.Save();
  EXPECT_EQ(Read(), "[A]\r\nL=2\r\n[B]\r\nK=3\r\n");
}

// The file is read when the object is made and written by Save alone, whole:
// what another program writes meanwhile is neither seen nor merged, and the
// keys and sections the file held when it was read stay as they were.
TEST_F(IniFileTest, ReadOnceAndWrittenOnlyBySave) {
  const std::string before = "; kept\r\n[PARAMS]\r\nSistema=host1\r\n[Other]\r\nx=1\r\n";
  Write(before);
  IniFile ini(path_);
  Write("[PARAMS]\r\nSistema=elsewhere\r\n");
  EXPECT_EQ(ini.ReadString("PARAMS", "Sistema", "d"), "host1");
  ini.WriteString("PARAMS", "Utente", "DEVUSER");
  ini.WriteString("Other", "y", "2");
  EXPECT_EQ(Read(), "[PARAMS]\r\nSistema=elsewhere\r\n");
  ini.Save();
  EXPECT_EQ(Read(),
            "; kept\r\n[PARAMS]\r\nSistema=host1\r\nUtente=DEVUSER\r\n[Other]\r\nx=1\r\ny=2\r\n");
}

TEST_F(IniFileTest, UnwritableFileRaisesAndStaysWhole) {
  // A folder in the file's place cannot be replaced, for root as for anyone.
  std::filesystem::create_directory(path_);
  IniFile ini(path_);
  ini.WriteString("PARAMS", "Sistema", "x");
  try {
    ini.Save();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path_);
  }
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
  IniFile nowhere(folder_.Path() + "missing/Velmora.ini");
  nowhere.WriteString("PARAMS", "Sistema", "x");
  EXPECT_THROW(nowhere.Save(), Error);
}

TEST_F(IniFileTest, FileOverOneMebibyteIsReadAsEmptyWithANotice) {
  const std::string head = "[PARAMS]\r\nSistema=host1\r\n";
  std::vector<std::string> notices;
  auto settings = [&] {
    return IniFile(path_, [&](const std::string& message) { notices.push_back(message); });
  };
  Write(head + std::string(IniFile::kMaxFileSize - head.size(), ';'));
  EXPECT_EQ(settings().ReadString("PARAMS", "Sistema", "none"), "host1");
  EXPECT_TRUE(notices.empty());

  Write(head + std::string(IniFile::kMaxFileSize - head.size() + 1, ';'));
  EXPECT_EQ(settings().ReadString("PARAMS", "Sistema", "none"), "none");
  EXPECT_EQ(notices, std::vector<std::string>{"Settings file \"" + path_ +
                                              "\" read as empty: larger than 1 MiB."});
  // Without a listener (the window's case) nothing is said.
  EXPECT_EQ(IniFile(path_).ReadString("PARAMS", "Sistema", "none"), "none");
}

#ifndef _WIN32

TEST_F(IniFileTest, FifoIsReadAsEmptyWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  std::vector<std::string> notices;
  auto read = std::async(std::launch::async, [&] {
    return IniFile(path_, [&](const std::string& message) { notices.push_back(message); })
        .ReadString("PARAMS", "Sistema", "none");
  });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Free the blocked reader so that the test can end.
    int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    read.wait();
    FAIL() << "reading a FIFO waited for a writer";
  }
  EXPECT_EQ(read.get(), "none");
  EXPECT_EQ(notices,
            std::vector<std::string>{"Cannot open file \"" + path_ + "\". Not a regular file."});

  // A save puts a regular file in the FIFO's place.
  IniFile ini(path_);
  ini.WriteString("PARAMS", "Sistema", "host1");
  ini.Save();
  EXPECT_TRUE(std::filesystem::is_regular_file(path_));
  EXPECT_EQ(Read(), "[PARAMS]\r\nSistema=host1\r\n");
}

#endif

}  // namespace
}  // namespace velmora

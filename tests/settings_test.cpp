// LoadSettings and SaveSettings against real files in a temporary folder:
// first start, the write-back at load, saving, and a file that cannot be
// written.
#include "settings/settings.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/expect_throw_msg.h"
#include "tests/support/temp_dir.h"
#include "tests/support/write_protect.h"
#include "text/error.h"
#include "text/lines.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using testing::TempDir;
using testing::WriteProtectedFile;

// The window's fields as a map, with every call recorded.
class FakeFields final : public SettingsFields {
 public:
  std::string FieldText(std::string_view key) const override {
    auto found = texts.find(std::string(key));
    return found == texts.end() ? std::string() : found->second;
  }
  void SetFieldText(std::string_view key, const std::string& text) override {
    texts[std::string(key)] = text;
    set_keys.emplace_back(key);
  }

  std::map<std::string, std::string> texts;
  std::vector<std::string> set_keys;
};

const std::vector<std::string> kAllKeys = {"Sistema", "Utente",  "Lib",
                                           "File",    "LibDest", "FileDest"};

TEST(LoadSettings, FirstStartCreatesTheFileAndWritesSixEmptyKeys) {
  TempDir dir;
  FakeFields fields;
  LoadSettings(dir.Path(), fields);
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=\r\nUtente=\r\nLib=\r\nFile=\r\nLibDest=\r\nFileDest=\r\n");
  EXPECT_EQ(fields.set_keys, kAllKeys);
  for (const auto& [key, text] : fields.texts) EXPECT_EQ(text, "") << key;
}

TEST(LoadSettings, FirstStartWithAnUnwritableFolderReportsTheWrite) {
  TempDir dir;
  const std::string folder = dir.Path() + "missing/";
  FakeFields fields;
  EXPECT_THROW_MSG(LoadSettings(folder, fields), Error,
                   "Unable to write to " + folder + "Velmora.ini");
  EXPECT_EQ(fields.set_keys, kAllKeys);
}

TEST(LoadSettings, ValuesGoIntoTheFieldsAndBackUnchanged) {
  TempDir dir;
  const std::string before =
      "; kept\r\n[Other]\r\nSistema=elsewhere\r\n[params]\r\nsistema=host1\r\n"
      "Utente=averylonguser\r\nLib=mylib\r\nFileDest=  QRPGLESRC  \r\n";
  dir.Write("Velmora.ini", before);
  FakeFields fields;
  LoadSettings(dir.Path(), fields);
  EXPECT_EQ(fields.texts["Sistema"], "host1");
  EXPECT_EQ(fields.texts["Utente"], "averylonguser");
  EXPECT_EQ(fields.texts["Lib"], "mylib");
  EXPECT_EQ(fields.texts["File"], "");
  EXPECT_EQ(fields.texts["FileDest"], "QRPGLESRC");
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "; kept\r\n[Other]\r\nSistema=elsewhere\r\n[params]\r\nsistema=host1\r\n"
            "Utente=averylonguser\r\nLib=mylib\r\nFileDest=QRPGLESRC\r\nFile=\r\nLibDest=\r\n");
}

// The file is read whole before anything is written: every field gets its
// value, and the one write that fails leaves the file as it was.
TEST(LoadSettings, AnUnwritableFileFillsEveryFieldAndRaises) {
  TempDir dir;
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=host1\r\nUtente=bob\r\nLib=MYLIB\r\n");
  WriteProtectedFile blocked(dir.Path() + "Velmora.ini");
  if (!blocked.Protected()) GTEST_SKIP() << "the file system cannot protect the file";
  FakeFields fields;
  EXPECT_THROW_MSG(LoadSettings(dir.Path(), fields), Error,
                   "Unable to write to " + dir.Path() + "Velmora.ini");
  EXPECT_EQ(fields.set_keys, kAllKeys);
  EXPECT_EQ(fields.texts["Sistema"], "host1");
  EXPECT_EQ(fields.texts["Utente"], "bob");
  EXPECT_EQ(fields.texts["Lib"], "MYLIB");
  EXPECT_EQ(dir.Read("Velmora.ini"), "[PARAMS]\r\nSistema=host1\r\nUtente=bob\r\nLib=MYLIB\r\n");
}

TEST(SaveSettings, WritesTheSixFieldsInOrderAndNothingElse) {
  TempDir dir;
  FakeFields fields;
  fields.texts = {{"Sistema", "AS1:2121"}, {"Utente", "QPGMR"},   {"Lib", "MYLIB"},
                  {"File", "QRPGLESRC"},   {"LibDest", "NEWLIB"}, {"FileDest", "QCLLESRC"},
                  {"Password", "SECRET"}};
  SaveSettings(dir.Path(), fields);
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=AS1:2121\r\nUtente=QPGMR\r\nLib=MYLIB\r\nFile=QRPGLESRC\r\n"
            "LibDest=NEWLIB\r\nFileDest=QCLLESRC\r\n");
  fields.texts["Lib"] = "OTHERLIB";
  SaveSettings(dir.Path(), fields);
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=AS1:2121\r\nUtente=QPGMR\r\nLib=OTHERLIB\r\nFile=QRPGLESRC\r\n"
            "LibDest=NEWLIB\r\nFileDest=QCLLESRC\r\n");
}

TEST(SaveSettings, AnUnwritableFileRaisesAndKeepsItsContent) {
  TempDir dir;
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=host1\r\n");
  WriteProtectedFile blocked(dir.Path() + "Velmora.ini");
  if (!blocked.Protected()) GTEST_SKIP() << "the file system cannot protect the file";
  FakeFields fields;
  fields.texts["Sistema"] = "HOST2";
  EXPECT_THROW_MSG(SaveSettings(dir.Path(), fields), Error,
                   "Unable to write to " + dir.Path() + "Velmora.ini");
  EXPECT_EQ(dir.Read("Velmora.ini"), "[PARAMS]\r\nSistema=host1\r\n");
}

#ifndef _WIN32

// Two programs saving their settings at the same moment: every save
// succeeds, each key ends with one program's value, the file is whole and
// no temporary file is left beside it.
TEST(SaveSettings, TwoProcessesSavingAtOnceLeaveOneWholeFile) {
  TempDir dir;
  constexpr int kSaves = 200;
  auto save = [&](const std::string& tag) {
    FakeFields fields;
    for (const std::string& key : kAllKeys) fields.texts[key] = tag + "-" + key;
    for (int i = 0; i < kSaves; ++i) SaveSettings(dir.Path(), fields);
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      save("CHILD");
    } catch (const std::exception&) {
      status = 1;
    }
    std::_Exit(status);
  }
  std::string parent_failure;
  try {
    save("PARENT");
  } catch (const std::exception& error) {
    parent_failure = error.what();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save of the child failed";
  EXPECT_EQ(parent_failure, "");

  // Each save writes the six keys at once, over the file as it read it.
  Lines saved;
  saved.LoadFromFile(dir.Path() + "Velmora.ini");
  ASSERT_EQ(saved.Count(), 7) << dir.Read("Velmora.ini");
  EXPECT_EQ(saved.Get(0), "[PARAMS]");
  for (const std::string& key : kAllKeys) {
    const int index = saved.IndexOfName(key);
    ASSERT_NE(index, -1) << key;
    const std::string value(saved.ValueFromIndex(index));
    EXPECT_TRUE(value == "PARENT-" + key || value == "CHILD-" + key) << key << "=" << value;
  }
  EXPECT_EQ(dir.Read("Velmora.ini").substr(dir.Read("Velmora.ini").size() - 2), "\r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"Velmora.ini"});
}

#endif

TEST(ConnectionSettings, MissingKeysReadAsOffAndInvalidValuesAsTheSafeSide) {
  TempDir dir;
  ConnectionSettings none = LoadConnectionSettings(dir.Path(), InvalidSetting::kRefuse);
  EXPECT_FALSE(none.passive);
  EXPECT_FALSE(none.tls);
  EXPECT_EQ(none.ca_file, "");
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=AS400\r\nPassivo=yes\r\nTLS=2\r\n");
  // The window: passive mode off, TLS on, whatever the value meant.
  ConnectionSettings unknown = LoadConnectionSettings(dir.Path());
  EXPECT_FALSE(unknown.passive);
  EXPECT_TRUE(unknown.tls);
  // The command line: refused, the first such key named.
  EXPECT_THROW_MSG(LoadConnectionSettings(dir.Path(), InvalidSetting::kRefuse), SettingValueError,
                   "Settings file \"" + dir.Path() +
                       "Velmora.ini\": Passivo=yes is not allowed; Passivo takes 0 or 1.");
  dir.Write("Velmora.ini", "[params]\r\npassivo= 1 \r\nTLS=1\r\nCertificatoCA=certs\\ca.pem\r\n");
  for (InvalidSetting invalid : {InvalidSetting::kRefuse, InvalidSetting::kSafeSide}) {
    ConnectionSettings on = LoadConnectionSettings(dir.Path(), invalid);
    EXPECT_TRUE(on.passive);
    EXPECT_TRUE(on.tls);
    EXPECT_EQ(on.ca_file, "certs\\ca.pem");
  }
}

TEST(ConnectionSettings, AnIntegerSettingTakesOnlyItsRange) {
  struct Case {
    std::string value;
    std::optional<int> read;  // nullopt: refused
  };
  // A setting of 1 to 8, as the count of connections would be.
  const std::vector<Case> cases = {{"1", 1},
                                   {"8", 8},
                                   {" 4 ", 4},
                                   {"0", std::nullopt},
                                   {"9", std::nullopt},
                                   {"08", std::nullopt},
                                   {"+3", std::nullopt},
                                   {"3x", std::nullopt},
                                   {"", std::nullopt},
                                   {"-1", std::nullopt}};
  TempDir dir;
  EXPECT_EQ(ReadIntegerSetting(IniFile(dir.Path() + "Velmora.ini"), "Connessioni", 1, 8),
            std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    dir.Write("Velmora.ini", "[PARAMS]\r\nConnessioni=" + c.value + "\r\n");
    const IniFile settings(dir.Path() + "Velmora.ini");
    if (c.read) {
      EXPECT_EQ(ReadIntegerSetting(settings, "Connessioni", 1, 8), c.read);
    } else {
      EXPECT_THROW_MSG(ReadIntegerSetting(settings, "Connessioni", 1, 8), SettingValueError,
                       "Settings file \"" + settings.Path() +
                           "\": Connessioni=" + std::string(Trim(c.value)) +
                           " is not allowed; Connessioni takes 1 to 8.");
    }
  }
}

TEST(ConnectionSettings, SaveWritesTheThreeKeysBesideTheOthers) {
  TempDir dir;
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=AS400\r\n");
  SaveConnectionSettings(dir.Path(), {.passive = true, .tls = false, .ca_file = "ca.pem"});
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=AS400\r\nPassivo=1\r\nTLS=0\r\nCertificatoCA=ca.pem\r\n");
  ConnectionSettings back = LoadConnectionSettings(dir.Path());
  EXPECT_TRUE(back.passive);
  EXPECT_FALSE(back.tls);
  EXPECT_EQ(back.ca_file, "ca.pem");
}

TEST(CcsidSetting, ReadAndWrittenAsTheNumberAlone) {
  TempDir dir;
  EXPECT_EQ(LoadCcsidSetting(dir.Path()), "");
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=AS400\r\nCCSID=\r\n");
  EXPECT_EQ(LoadCcsidSetting(dir.Path()), "");
  SaveCcsidSetting(dir.Path(), "1208");
  EXPECT_EQ(dir.Read("Velmora.ini"), "[PARAMS]\r\nSistema=AS400\r\nCCSID=1208\r\n");
  EXPECT_EQ(LoadCcsidSetting(dir.Path()), "1208");
}

TEST(ConnectionSettings, RelativeCaFileIsTakenFromTheWorkFolder) {
  EXPECT_EQ(CaFilePath("/work/", ""), "");
  EXPECT_EQ(CaFilePath("/work/", "ca.pem"), "/work/ca.pem");
#ifdef _WIN32
  EXPECT_EQ(CaFilePath("C:\\work\\", "C:\\certs\\ca.pem"), "C:\\certs\\ca.pem");
#else
  EXPECT_EQ(CaFilePath("/work/", "/etc/ssl/ca.pem"), "/etc/ssl/ca.pem");
#endif
}

TEST(ConnectionCount, ValuesOfConnessioni) {
  for (const auto& [value, count] :
       std::vector<std::pair<std::string, int>>{{"", 1}, {"1", 1}, {"2", 2}, {"8", 8}}) {
    EXPECT_EQ(ParseConnectionCount(value), count) << value;
  }
  for (const std::string value : {"0", "9", "10", "01", "-1", "+2", "2x", "due", "3 4"}) {
    EXPECT_THROW_MSG(ParseConnectionCount(value), Error,
                     "The setting Connessioni in Velmora.ini must be a number from 1 to 8, not \"" +
                         value + "\".");
  }
}

TEST(ConnectionCount, LoadedAndSavedBesideTheOtherKeys) {
  TempDir dir;
  EXPECT_EQ(LoadConnectionCount(dir.Path()), 1);
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=AS400\r\n");
  EXPECT_EQ(LoadConnectionCount(dir.Path()), 1);
  SaveConnectionCount(dir.Path(), 4);
  EXPECT_EQ(dir.Read("Velmora.ini"), "[PARAMS]\r\nSistema=AS400\r\nConnessioni=4\r\n");
  EXPECT_EQ(LoadConnectionCount(dir.Path()), 4);
  dir.Write("Velmora.ini", "[params]\r\nconnessioni= 3 \r\n");
  EXPECT_EQ(LoadConnectionCount(dir.Path()), 3);
  dir.Write("Velmora.ini", "[PARAMS]\r\nConnessioni=12\r\n");
  EXPECT_THROW_MSG(LoadConnectionCount(dir.Path()), Error,
                   "The setting Connessioni in Velmora.ini must be a number from 1 to 8, not "
                   "\"12\".");
}

}  // namespace
}  // namespace velmora

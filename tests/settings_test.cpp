// LoadSettings and SaveSettings against real files in a temporary folder:
// first start, the write-back at load, saving, and a file that cannot be
// written stopping the keys after the failing one.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/expect_throw_msg.h"
#include "tests/support/temp_dir.h"
#include "text/error.h"

namespace velmora {
namespace {

using testing::TempDir;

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

// Makes every write of the settings file fail while it stays readable: the
// file is replaced through Velmora.ini.tmp, and a folder of that name cannot
// be opened for writing, not even by root; one that is not empty also
// survives the clean-up after a failed write.
void BlockWrites(const TempDir& dir) {
  dir.Write("Velmora.ini.tmp/keep", "");
}

TEST(LoadSettings, FirstStartCreatesTheFileAndWritesSixEmptyKeys) {
  TempDir dir;
  FakeFields fields;
  LoadSettings(dir.Path(), fields);
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=\r\nUtente=\r\nLib=\r\nFile=\r\nLibDest=\r\nFileDest=\r\n");
  EXPECT_EQ(fields.set_keys, kAllKeys);
  for (const auto& [key, text] : fields.texts) EXPECT_EQ(text, "") << key;
}

TEST(LoadSettings, FirstStartWithAnUnwritableFolderReportsTheFirstWrite) {
  TempDir dir;
  const std::string folder = dir.Path() + "missing/";
  FakeFields fields;
  EXPECT_THROW_MSG(LoadSettings(folder, fields), Error,
                   "Unable to write to " + folder + "Velmora.ini");
  EXPECT_EQ(fields.set_keys, std::vector<std::string>{"Sistema"});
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

TEST(LoadSettings, AnUnwritableFileStopsAfterTheFirstKey) {
  TempDir dir;
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=host1\r\nUtente=bob\r\nLib=MYLIB\r\n");
  BlockWrites(dir);
  FakeFields fields;
  EXPECT_THROW_MSG(LoadSettings(dir.Path(), fields), Error,
                   "Unable to write to " + dir.Path() + "Velmora.ini");
  EXPECT_EQ(fields.set_keys, std::vector<std::string>{"Sistema"});
  EXPECT_EQ(fields.texts["Sistema"], "host1");
  EXPECT_EQ(fields.FieldText("Utente"), "");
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
  BlockWrites(dir);
  FakeFields fields;
  fields.texts["Sistema"] = "HOST2";
  EXPECT_THROW_MSG(SaveSettings(dir.Path(), fields), Error,
                   "Unable to write to " + dir.Path() + "Velmora.ini");
  EXPECT_EQ(dir.Read("Velmora.ini"), "[PARAMS]\r\nSistema=host1\r\n");
}

TEST(ConnectionSettings, MissingOrUnknownValuesReadAsOff) {
  TempDir dir;
  ConnectionSettings none = LoadConnectionSettings(dir.Path());
  EXPECT_FALSE(none.passive);
  EXPECT_FALSE(none.tls);
  EXPECT_EQ(none.ca_file, "");
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=AS400\r\nPassivo=yes\r\nTLS=2\r\n");
  ConnectionSettings unknown = LoadConnectionSettings(dir.Path());
  EXPECT_FALSE(unknown.passive);
  EXPECT_FALSE(unknown.tls);
  dir.Write("Velmora.ini", "[params]\r\npassivo= 1 \r\nTLS=1\r\nCertificatoCA=certs\\ca.pem\r\n");
  ConnectionSettings on = LoadConnectionSettings(dir.Path());
  EXPECT_TRUE(on.passive);
  EXPECT_TRUE(on.tls);
  EXPECT_EQ(on.ca_file, "certs\\ca.pem");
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

// The settings against real files in a temporary folder: LoadSettings and
// SaveSettings (first start, the write-back at load, saving, a file that
// cannot be written), the profile's one loader on a table of files and
// overrides, and the window's save of the profile's keys.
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
  // Looks the key up in texts and gives an empty string for a key never set. A field the test did
  // not fill therefore reads as empty instead of failing.
  std::string FieldText(std::string_view key) const override {
    auto found = texts.find(std::string(key));
    return found == texts.end() ? std::string() : found->second;
  }
  // Each call also appends the key to set_keys in call order, repeats included. Tests compare that
  // sequence with kAllKeys, while texts keeps only the last text per key.
  void SetFieldText(std::string_view key, const std::string& text) override {
    texts[std::string(key)] = text;
    set_keys.emplace_back(key);
  }

  // Ordered by key, so whole maps compare equal whatever order the fields were set in. Tests also
  // compare them directly, as with opening.texts below.
  std::map<std::string, std::string> texts;
  // Every key passed to SetFieldText, in order. It lets a test see that all seven fields were set
  // even when the call then throws.
  std::vector<std::string> set_keys;
};

// The seven PARAMS keys in the order LoadSettings sets the fields and SaveSettings writes them, as
// the expected file texts below show. The two-process test also uses it as the set of keys each
// process fills.
const std::vector<std::string> kAllKeys = {"Sistema", "Utente",   "Lib",    "File",
                                           "LibDest", "FileDest", "Formato"};

// LoadSettings into fields, then the one write of the file.
void LoadAndSave(const std::string& folder, SettingsFields& fields) {
  // A fresh IniFile reads the file as it is on disk now, so each call starts from what the last
  // call wrote. The unwritable-file tests show the fields are all set before the Error arrives.
  IniFile settings(SettingsPath(folder));
  LoadSettings(settings, fields);
  settings.Save();
}

// SaveSettings from fields into the file as it is now, written once.
void SaveFields(const std::string& folder, const SettingsFields& fields) {
  // Builds the IniFile over the current file, so a second call rewrites the keys already there
  // instead of adding copies. The second save in WritesTheSevenFieldsInOrderAndNothingElse checks
  // this.
  IniFile settings(SettingsPath(folder));
  SaveSettings(settings, fields);
  settings.Save();
}

// No file exists in the new folder. LoadAndSave both creates it and calls SetFieldText once for
// every key, in kAllKeys order.
TEST(LoadSettings, FirstStartCreatesTheFileAndWritesSevenEmptyKeys) {
  TempDir dir;
  FakeFields fields;
  LoadAndSave(dir.Path(), fields);
  // Keys follow kAllKeys order under one [PARAMS] heading, each line ended by CRLF, with no blank
  // line after the last.
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=\r\nUtente=\r\nLib=\r\nFile=\r\nLibDest=\r\nFileDest=\r\n"
            "Formato=\r\n");
  // The loop below checks that each field that was set got an empty text, naming the key on
  // failure.
  EXPECT_EQ(fields.set_keys, kAllKeys);
  for (const auto& [key, text] : fields.texts) EXPECT_EQ(text, "") << key;
}

// The subfolder "missing/" is never created, so the write cannot happen. The message names the
// full path, folder plus "Velmora.ini".
TEST(LoadSettings, FirstStartWithAnUnwritableFolderReportsTheWrite) {
  TempDir dir;
  const std::string folder = dir.Path() + "missing/";
  FakeFields fields;
  EXPECT_THROW_MSG(LoadAndSave(folder, fields), Error,
                   "Unable to write to " + folder + "Velmora.ini");
  // Even though the call threw, all seven fields were set, so filling the window does not depend
  // on the write succeeding.
  EXPECT_EQ(fields.set_keys, kAllKeys);
}

// The input has a comment line, another section holding the same key name, a lower-case heading
// and a lower-case key. FileDest is padded with spaces.
TEST(LoadSettings, ValuesGoIntoTheFieldsAndBackUnchanged) {
  TempDir dir;
  const std::string before =
      "; kept\r\n[Other]\r\nSistema=elsewhere\r\n[params]\r\nsistema=host1\r\n"
      "Utente=averylonguser\r\nLib=mylib\r\nFileDest=  QRPGLESRC  \r\n";
  dir.Write("Velmora.ini", before);
  FakeFields fields;
  LoadAndSave(dir.Path(), fields);
  // "host1" and not "elsewhere": the key is looked up only inside the PARAMS section, and both the
  // heading and the key match regardless of case.
  EXPECT_EQ(fields.texts["Sistema"], "host1");
  EXPECT_EQ(fields.texts["Utente"], "averylonguser");
  EXPECT_EQ(fields.texts["Lib"], "mylib");
  // File is absent from the file, so its field is set to an empty text.
  EXPECT_EQ(fields.texts["File"], "");
  // The surrounding spaces are trimmed on load: "  QRPGLESRC  " gives "QRPGLESRC".
  EXPECT_EQ(fields.texts["FileDest"], "QRPGLESRC");
  // The existing lines stay as they were, with the comment, the other section and the lower-case
  // names. FileDest is written back trimmed, and the three absent keys are appended after the last
  // PARAMS line in kAllKeys order.
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "; kept\r\n[Other]\r\nSistema=elsewhere\r\n[params]\r\nsistema=host1\r\n"
            "Utente=averylonguser\r\nLib=mylib\r\nFileDest=QRPGLESRC\r\nFile=\r\nLibDest=\r\n"
            "Formato=\r\n");
}

// The file is read whole before anything is written: every field gets its
// value, and the one write that fails leaves the file as it was.
TEST(LoadSettings, AnUnwritableFileFillsEveryFieldAndRaises) {
  TempDir dir;
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=host1\r\nUtente=bob\r\nLib=MYLIB\r\n");
  // The test is skipped when Protected() is false. Without a file that refuses the write there
  // would be no failure to check.
  WriteProtectedFile blocked(dir.Path() + "Velmora.ini");
  if (!blocked.Protected()) GTEST_SKIP() << "the file system cannot protect the file";
  FakeFields fields;
  EXPECT_THROW_MSG(LoadAndSave(dir.Path(), fields), Error,
                   "Unable to write to " + dir.Path() + "Velmora.ini");
  // Every field is set before the failing write, and each gets the value read from the file.
  EXPECT_EQ(fields.set_keys, kAllKeys);
  EXPECT_EQ(fields.texts["Sistema"], "host1");
  EXPECT_EQ(fields.texts["Utente"], "bob");
  EXPECT_EQ(fields.texts["Lib"], "MYLIB");
  // The failed write leaves the file byte for byte as it was.
  EXPECT_EQ(dir.Read("Velmora.ini"), "[PARAMS]\r\nSistema=host1\r\nUtente=bob\r\nLib=MYLIB\r\n");
}

// The match is exact and case-sensitive: "csv", "testo", " CSV" and "Text" are all refused.
TEST(ParseCsvFormat, TakesTestoCsvOrNothing) {
  // The empty text gives false, the same as "Testo".
  EXPECT_FALSE(ParseCsvFormat("", "Velmora.ini"));
  EXPECT_FALSE(ParseCsvFormat("Testo", "Velmora.ini"));
  EXPECT_TRUE(ParseCsvFormat("CSV", "Velmora.ini"));
  for (const char* text : {"csv", "testo", " CSV", "Text"}) {
    // The message quotes the second argument as the settings file's path and repeats the refused
    // text unchanged.
    EXPECT_THROW_MSG(ParseCsvFormat(text, "w/Velmora.ini"), ProfileValueError,
                     "Settings file \"w/Velmora.ini\": Formato=" + std::string(text) +
                         " is not allowed; Formato takes Testo or CSV.");
  }
}

TEST(SaveSettings, WritesTheSevenFieldsInOrderAndNothingElse) {
  TempDir dir;
  FakeFields fields;
  // Password is among the fields but never reaches the file, because SaveSettings writes only the
  // seven keys.
  fields.texts = {{"Sistema", "AS1:2121"}, {"Utente", "QPGMR"},   {"Lib", "MYLIB"},
                  {"File", "QRPGLESRC"},   {"LibDest", "NEWLIB"}, {"FileDest", "QCLLESRC"},
                  {"Formato", "CSV"},      {"Password", "SECRET"}};
  SaveFields(dir.Path(), fields);
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=AS1:2121\r\nUtente=QPGMR\r\nLib=MYLIB\r\nFile=QRPGLESRC\r\n"
            "LibDest=NEWLIB\r\nFileDest=QCLLESRC\r\nFormato=CSV\r\n");
  // The second save over the existing file changes Lib in place. The key order stays the same and
  // no line is duplicated.
  fields.texts["Lib"] = "OTHERLIB";
  SaveFields(dir.Path(), fields);
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=AS1:2121\r\nUtente=QPGMR\r\nLib=OTHERLIB\r\nFile=QRPGLESRC\r\n"
            "LibDest=NEWLIB\r\nFileDest=QCLLESRC\r\nFormato=CSV\r\n");
}

// The GetData and SetData fields and the two lists, saved on close and
// restored at the next start: a list keeps its empty lines in the middle, a
// shorter one leaves no line of the longer one before it, and a field
// without its key keeps its text.
TEST(SaveRemembered, TheFieldsAndTheListsComeBackAsTheyWere) {
  TempDir dir;
  FakeFields closing;
  // The four single-value keys go to PARAMS. MEMBRI and FILESDEST each get their own section with
  // keys numbered from 1. MEMBRI ends with a newline and has an empty middle line; FILESDEST has
  // an '=' inside a value.
  closing.texts = {{"LibData", "DATALIB"},
                   {"FileData", "CUSTOMERS"},
                   {"LibSData", "SETLIB"},
                   {"FileSData", "ORDERS"},
                   {"MEMBRI", "ORD001\n\nCUSTINQ\n"},
                   {"FILESDEST", "/src/A.RPGLE\n/src/B=C.RPGLE"}};
  {
    IniFile settings(SettingsPath(dir.Path()));
    SaveRemembered(settings, closing);
    settings.Save();
  }
  // The trailing newline of MEMBRI gives no fourth key, while the empty middle line is kept as
  // "2=". The value "/src/B=C.RPGLE" is written whole.
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nLibData=DATALIB\r\nFileData=CUSTOMERS\r\nLibSData=SETLIB\r\n"
            "FileSData=ORDERS\r\n[MEMBRI]\r\n1=ORD001\r\n2=\r\n3=CUSTINQ\r\n[FILESDEST]\r\n"
            "1=/src/A.RPGLE\r\n2=/src/B=C.RPGLE\r\n");
  FakeFields opening;
  // The list comes back joined with "\n" and without its trailing newline. "/src/B=C.RPGLE" is
  // read whole, so only the first '=' separates a key from its value.
  LoadRemembered(IniFile(SettingsPath(dir.Path())), opening);
  EXPECT_EQ(opening.texts,
            (std::map<std::string, std::string>{{"LibData", "DATALIB"},
                                                {"FileData", "CUSTOMERS"},
                                                {"LibSData", "SETLIB"},
                                                {"FileSData", "ORDERS"},
                                                {"MEMBRI", "ORD001\n\nCUSTINQ"},
                                                {"FILESDEST", "/src/A.RPGLE\n/src/B=C.RPGLE"}}));

  // Second round: a shorter MEMBRI and an empty FILESDEST.
  closing.texts["MEMBRI"] = "X1";
  closing.texts["FILESDEST"] = "";
  {
    IniFile settings(SettingsPath(dir.Path()));
    SaveRemembered(settings, closing);
    settings.Save();
  }
  FakeFields again;
  LoadRemembered(IniFile(SettingsPath(dir.Path())), again);
  EXPECT_EQ(again.texts["MEMBRI"], "X1");
  // An empty list leaves its section heading with no keys. LoadRemembered then does not set that
  // field at all, instead of setting it to "".
  EXPECT_FALSE(again.texts.contains("FILESDEST"));
  // The old keys 2 and 3 of MEMBRI are gone, so the shorter list leaves nothing of the longer one
  // behind.
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nLibData=DATALIB\r\nFileData=CUSTOMERS\r\nLibSData=SETLIB\r\n"
            "FileSData=ORDERS\r\n[MEMBRI]\r\n1=X1\r\n[FILESDEST]\r\n");

  FakeFields untouched;
  untouched.texts["LibData"] = "KEPT";
  // The temporary TempDir is a new folder with no settings file. Nothing is set, so the existing
  // "KEPT" stays and no other key is added.
  LoadRemembered(IniFile(SettingsPath(TempDir().Path())), untouched);
  EXPECT_EQ(untouched.texts, (std::map<std::string, std::string>{{"LibData", "KEPT"}}));
}

// A list too long to keep in the file is not remembered rather than cut.
TEST(SaveRemembered, AListBeyondItsRoomIsNotRemembered) {
  TempDir dir;
  FakeFields closing;
  // The loop below appends "MEMBER<n>\n", with n the list's current size, until the size first
  // exceeds kMaxRememberedList. The list ends just over the limit.
  std::string list;
  while (list.size() <= kMaxRememberedList) list += "MEMBER" + std::to_string(list.size()) + "\n";
  closing.texts["MEMBRI"] = list;
  IniFile settings(SettingsPath(dir.Path()));
  // An entry already in memory, to show what the over-long list does to it.
  settings.WriteString("MEMBRI", "1", "OLD");
  SaveRemembered(settings, closing);
  // Checked in memory without saving: the old entry is gone, so the list is dropped rather than
  // kept as it was or cut short.
  EXPECT_FALSE(settings.Read("MEMBRI", "1").has_value());
}

// A save onto a write-protected file throws an Error naming the path and leaves the old content in
// place.
TEST(SaveSettings, AnUnwritableFileRaisesAndKeepsItsContent) {
  TempDir dir;
  dir.Write("Velmora.ini", "[PARAMS]\r\nSistema=host1\r\n");
  WriteProtectedFile blocked(dir.Path() + "Velmora.ini");
  if (!blocked.Protected()) GTEST_SKIP() << "the file system cannot protect the file";
  FakeFields fields;
  fields.texts["Sistema"] = "HOST2";
  EXPECT_THROW_MSG(SaveFields(dir.Path(), fields), Error,
                   "Unable to write to " + dir.Path() + "Velmora.ini");
  EXPECT_EQ(dir.Read("Velmora.ini"), "[PARAMS]\r\nSistema=host1\r\n");
}

#ifndef _WIN32

// Two programs saving their settings at the same moment: every save
// succeeds, each key ends with one program's value, the file is whole and
// no temporary file is left beside it.
TEST(SaveSettings, TwoProcessesSavingAtOnceLeaveOneWholeFile) {
  TempDir dir;
  // Two hundred saves per process, so the saves of the two processes are likely to overlap.
  constexpr int kSaves = 200;
  // Each key gets "<tag>-<key>", so the final file shows which process wrote each key.
  auto save = [&](const std::string& tag) {
    FakeFields fields;
    for (const std::string& key : kAllKeys) fields.texts[key] = tag + "-" + key;
    for (int i = 0; i < kSaves; ++i) SaveFields(dir.Path(), fields);
  };
  // The child runs the same saves. std::_Exit ends it without running exit handlers or static
  // destructors inherited from the parent, so its only result is its exit status.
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
  // The parent catches its own failure rather than letting it escape, so it still waits for the
  // child below.
  std::string parent_failure;
  try {
    save("PARENT");
  } catch (const std::exception& error) {
    parent_failure = error.what();
  }
  int status = 0;
  // The child must be reaped before the file is read, so no save of the child is still running
  // during the checks.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A failed save in the child shows only as exit status 1 from its catch.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save of the child failed";
  EXPECT_EQ(parent_failure, "");

  // Each save writes the seven keys at once, over the file as it read it.
  Lines saved;
  // Exactly one heading and seven keys: a torn or interleaved write would add, lose or split
  // lines.
  saved.LoadFromFile(dir.Path() + "Velmora.ini");
  ASSERT_EQ(saved.Count(), 1 + static_cast<int>(kAllKeys.size())) << dir.Read("Velmora.ini");
  EXPECT_EQ(saved.Get(0), "[PARAMS]");
  for (const std::string& key : kAllKeys) {
    const int index = saved.IndexOfName(key);
    ASSERT_NE(index, -1) << key;
    const std::string value(saved.ValueFromIndex(index));
    // Only the value of each key is checked. Different keys may carry different processes' tags.
    EXPECT_TRUE(value == "PARENT-" + key || value == "CHILD-" + key) << key << "=" << value;
  }
  // The file still ends with CRLF, so its last line was not cut off.
  EXPECT_EQ(dir.Read("Velmora.ini").substr(dir.Read("Velmora.ini").size() - 2), "\r\n");
  std::vector<std::string> names;
  // The folder's only entry is the settings file, so no temporary file is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"Velmora.ini"});
}

#endif

TEST(ConnectionSettings, RelativeCaFileIsTakenFromTheWorkFolder) {
  // An empty name stays empty instead of becoming the work folder itself. A relative name is
  // joined to the work folder, which ends with its separator.
  EXPECT_EQ(CaFilePath("/work/", ""), "");
  EXPECT_EQ(CaFilePath("/work/", "ca.pem"), "/work/ca.pem");
#ifdef _WIN32
  EXPECT_EQ(CaFilePath("C:\\work\\", "C:\\certs\\ca.pem"), "C:\\certs\\ca.pem");
#else
  EXPECT_EQ(CaFilePath("/work/", "/etc/ssl/ca.pem"), "/etc/ssl/ca.pem");
#endif
}

// A profile's fields side by side, for a failure that names the field.
std::string Shown(const ConnectionProfile& p) {
  // std::to_string gives "0" or "1" for the bools. Comparing these strings makes a failing
  // EXPECT_EQ print every field side by side.
  return "host=" + p.host + " user=" + p.user + " password=" + p.password +
         " passive=" + std::to_string(p.passive) + " tls=" + std::to_string(p.tls) +
         " ca_file=" + p.ca_file + " ccsid=" + std::to_string(p.ccsid) +
         " connections=" + std::to_string(p.connections) +
         " source_dates=" + std::to_string(p.source_dates);
}

// The loader on a table of settings files (without the section heading),
// overrides and what it gives. "WORK/" in an expected CA file stands for the
// work folder; "PATH" in a message for the settings file's path.
TEST(LoadProfile, FileValuesOverridesBadValuesAndMissingKeys) {
  // A non-empty error selects the throw branch of the loop. Otherwise profile and refused are both
  // compared.
  struct Case {
    const char* name;
    std::optional<std::string> file;  // the keys of PARAMS; nothing: no file
    ProfileOverrides overrides;
    InvalidSetting invalid;
    ConnectionProfile profile;         // when it loads
    std::vector<std::string> refused;  // when it loads
    std::string error;                 // when it throws
  };
  // "utente" in lower case shows the keys match regardless of case. The CCSID padded with spaces
  // loads as 1208, and the relative CertificatoCA is resolved against the work folder.
  const std::string all_keys =
      "Sistema=AS1:2121\r\nutente=QPGMR\r\nPassivo=1\r\nTLS=1\r\nCertificatoCA=certs/ca.pem\r\n"
      "CCSID= 1208 \r\nConnessioni=3\r\nDateSorgente=1\r\n";
  // Every value is invalid for its key. Passivo comes first, and the refusing row "the first bad
  // key refused" expects the Passivo message.
  const std::string bad_keys =
      "Passivo=yes\r\nTLS=on\r\nCCSID=utf8\r\nConnessioni=9\r\nDateSorgente=yes\r\n";
  const ProfileOverrides every_override{.host = "other:21",
                                        .user = "DEV",
                                        .passive = false,
                                        .tls = false,
                                        .ca_file = "/etc/ca.pem",
                                        .ccsid = 850,
                                        .connections = 2,
                                        .source_dates = false};
  // source_dates is left to its default. The rows that use this profile expect that default, with
  // source_dates overridden to false.
  const ConnectionProfile from_overrides{.host = "other:21",
                                         .user = "DEV",
                                         .passive = false,
                                         .tls = false,
                                         .ca_file = "/etc/ca.pem",
                                         .ccsid = 850,
                                         .connections = 2};
  const InvalidSetting refuse = InvalidSetting::kRefuse;
  const InvalidSetting safe = InvalidSetting::kSafeSide;
  // Rows to note: an empty CCSID, Connessioni or DateSorgente counts as absent, yet an empty TLS
  // is refused. "tls=01" is refused because only exactly 0 or 1 is taken. An override of 9 is
  // refused even under kSafeSide. With kSafeSide each bad key falls back (Passivo false, TLS true,
  // CCSID 0, Connessioni 1, DateSorgente true), and refused holds one message per key in file
  // order.
  const std::vector<Case> cases = {
      {"no file: the defaults", std::nullopt, {}, refuse, {}, {}, ""},
      {"no keys: the defaults", "Lib=MYLIB\r\n", {}, refuse, {}, {}, ""},
      {"empty CCSID, Connessioni and DateSorgente are missing",
       "CCSID=\r\nConnessioni=\r\nDateSorgente=\r\n",
       {},
       refuse,
       {},
       {},
       ""},
      {"every key from the file",
       all_keys,
       {},
       refuse,
       {.host = "AS1:2121",
        .user = "QPGMR",
        .passive = true,
        .tls = true,
        .ca_file = "WORK/certs/ca.pem",
        .ccsid = 1208,
        .connections = 3,
        .source_dates = true},
       {},
       ""},
      {"every override over the file", all_keys, every_override, refuse, from_overrides, {}, ""},
      {"an overridden key is not read", bad_keys, every_override, refuse, from_overrides, {}, ""},
      {"one override, the rest from the file",
       all_keys,
       {.connections = 8},
       refuse,
       {.host = "AS1:2121",
        .user = "QPGMR",
        .passive = true,
        .tls = true,
        .ca_file = "WORK/certs/ca.pem",
        .ccsid = 1208,
        .connections = 8,
        .source_dates = true},
       {},
       ""},
      {"Passivo refused",
       "Passivo=yes\r\n",
       {},
       refuse,
       {},
       {},
       "Settings file \"PATH\": Passivo=yes is not allowed; Passivo takes 0 or 1."},
      {"an empty TLS refused",
       "TLS=\r\n",
       {},
       refuse,
       {},
       {},
       "Settings file \"PATH\": TLS= is not allowed; TLS takes 0 or 1."},
      {"TLS refused",
       "tls=01\r\n",
       {},
       refuse,
       {},
       {},
       "Settings file \"PATH\": TLS=01 is not allowed; TLS takes 0 or 1."},
      {"DateSorgente off", "DateSorgente=0\r\n", {}, refuse, {}, {}, ""},
      {"DateSorgente refused",
       "DateSorgente=on\r\n",
       {},
       refuse,
       {},
       {},
       "Settings file \"PATH\": DateSorgente=on is not allowed; DateSorgente takes 0 or 1."},
      {"CCSID refused",
       "CCSID=65534\r\n",
       {},
       refuse,
       {},
       {},
       "Settings file \"PATH\", key CCSID: The CCSID \"65534\" must be a whole number from 1 to "
       "65533."},
      {"EBCDIC CCSID refused",
       "CCSID=37\r\n",
       {},
       refuse,
       {},
       {},
       "Settings file \"PATH\", key CCSID: The CCSID 37 is an EBCDIC one, which local files "
       "cannot use: choose an ASCII-based or Unicode CCSID, such as 1208 (UTF-8) or 1252 "
       "(Windows Latin-1)."},
      {"Connessioni refused",
       "Connessioni=0\r\n",
       {},
       refuse,
       {},
       {},
       "The setting Connessioni in Velmora.ini must be a number from 1 to 8, not \"0\"."},
      {"the first bad key refused",
       bad_keys,
       {},
       refuse,
       {},
       {},
       "Settings file \"PATH\": Passivo=yes is not allowed; Passivo takes 0 or 1."},
      {"an override outside what its key allows",
       "",
       {.connections = 9},
       safe,
       {},
       {},
       "The setting Connessioni in Velmora.ini must be a number from 1 to 8, not \"9\"."},
      {"bad keys on their safe side, each told",
       "Sistema=AS1\r\n" + bad_keys,
       {},
       safe,
       {.host = "AS1",
        .passive = false,
        .tls = true,
        .ccsid = 0,
        .connections = 1,
        .source_dates = true},
       {"Settings file \"PATH\": Passivo=yes is not allowed; Passivo takes 0 or 1.",
        "Settings file \"PATH\": TLS=on is not allowed; TLS takes 0 or 1.",
        "Settings file \"PATH\", key CCSID: The CCSID \"utf8\" must be a whole number from 1 to "
        "65533.",
        "The setting Connessioni in Velmora.ini must be a number from 1 to 8, not \"9\".",
        "Settings file \"PATH\": DateSorgente=yes is not allowed; DateSorgente takes 0 or 1."},
       ""},
  };
  for (const Case& c : cases) {
    // Names the row in any failure inside this iteration. Each row gets its own TempDir, so no
    // file carries over from one row to the next.
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The heading is added here, and no file at all is written when file is empty.
    if (c.file) dir.Write("Velmora.ini", "[PARAMS]\r\n" + *c.file);
    const IniFile settings(SettingsPath(dir.Path()));
    // Replaces only the first occurrence of the marker, which is enough since each expected text
    // holds it at most once.
    const auto replaced = [&](std::string text, const std::string& marker, const std::string& by) {
      if (const std::size_t at = text.find(marker); at != std::string::npos) {
        text.replace(at, marker.size(), by);
      }
      return text;
    };
    if (!c.error.empty()) {
      EXPECT_THROW_MSG(LoadProfile(settings, dir.Path(), c.overrides, c.invalid), ProfileValueError,
                       replaced(c.error, "PATH", settings.Path()));
      // A throwing row has no profile to compare, so the rest of the loop is skipped.
      continue;
    }
    const LoadedProfile loaded = LoadProfile(settings, dir.Path(), c.overrides, c.invalid);
    ConnectionProfile expected = c.profile;
    // "WORK/" becomes dir.Path(), which ends with its separator, so "WORK/certs/ca.pem" becomes
    // the work folder followed by "certs/ca.pem".
    expected.ca_file = replaced(expected.ca_file, "WORK/", dir.Path());
    EXPECT_EQ(Shown(loaded.profile), Shown(expected));
    std::vector<std::string> refused;
    for (const std::string& message : c.refused) {
      refused.push_back(replaced(message, "PATH", settings.Path()));
    }
    // The refused messages are compared in order, after the same PATH replacement.
    EXPECT_EQ(loaded.refused, refused);
  }
}

// The window's save of the profile's keys, over a file that holds other
// sections and keys, and the loader reading them back.
TEST(SaveProfileChoices, WritesTheKeysBesideTheOthersAndKeepsTheCaFile) {
  TempDir dir;
  dir.Write("Velmora.ini",
            "; mine\r\n[PARAMS]\r\nSistema=AS400\r\nCertificatoCA=ca.pem\r\nTLS=0\r\n"
            "[Other]\r\nTLS=keep\r\n");
  IniFile settings(SettingsPath(dir.Path()));
  // The CCSID is passed as text. DateSorgente is not among the choices given here but is still
  // written, as 0.
  SaveProfileChoices(settings, {.passive = true, .tls = true, .ccsid = "1208", .connections = 4});
  settings.Save();
  // TLS is changed in place and the other keys are appended after the last PARAMS line, before
  // [Other]. Sistema, CertificatoCA, the comment and [Other]'s TLS are untouched.
  EXPECT_EQ(
      dir.Read("Velmora.ini"),
      "; mine\r\n[PARAMS]\r\nSistema=AS400\r\nCertificatoCA=ca.pem\r\nTLS=1\r\n"
      "Passivo=1\r\nCCSID=1208\r\nConnessioni=4\r\nDateSorgente=0\r\n[Other]\r\nTLS=keep\r\n");
  // Loading back joins the relative ca.pem to the work folder and takes the saved choices.
  const ConnectionProfile back = LoadProfile(IniFile(SettingsPath(dir.Path())), dir.Path()).profile;
  EXPECT_EQ(Shown(back), Shown({.host = "AS400",
                                .passive = true,
                                .tls = true,
                                .ca_file = dir.Path() + "ca.pem",
                                .ccsid = 1208,
                                .connections = 4}));

  // A file without the CA file gets the key, empty, for the user to fill in.
  TempDir empty;
  IniFile fresh(SettingsPath(empty.Path()));
  // With default choices in a new file, all six keys are written in this order: Passivo=0, TLS=0,
  // CertificatoCA empty, CCSID empty, Connessioni=1, DateSorgente=0.
  SaveProfileChoices(fresh, {});
  fresh.Save();
  EXPECT_EQ(empty.Read("Velmora.ini"),
            "[PARAMS]\r\nPassivo=0\r\nTLS=0\r\nCertificatoCA=\r\nCCSID=\r\nConnessioni="
            "1\r\nDateSorgente=0\r\n");
}

// The choices of which side's changes stay: missing keys off, each key
// exactly 0 or 1, a bad value refused or taken as off with its message, and
// the three written back in order beside the other keys.
TEST(SyncChoicesSettings, LoadChecksAndSaveWritesTheThreeKeys) {
  TempDir dir;
  std::vector<std::string> refused;
  EXPECT_EQ(LoadSyncChoices(IniFile(SettingsPath(dir.Path())), InvalidSetting::kRefuse, refused),
            SyncChoices{});
  dir.Write("Velmora.ini", "[PARAMS]\r\nSovrascrivi=1\r\nSoloModificatiDest=1\r\n");
  // SoloModificati is absent here, so changed_only is false.
  EXPECT_EQ(LoadSyncChoices(IniFile(SettingsPath(dir.Path())), InvalidSetting::kRefuse, refused),
            (SyncChoices{.overwrite = true, .changed_only = false, .changed_only_dest = true}));
  EXPECT_TRUE(refused.empty());

  dir.Write("Velmora.ini", "[PARAMS]\r\nSovrascrivi=yes\r\nSoloModificati=1\r\n");
  const IniFile bad(SettingsPath(dir.Path()));
  // A throwing call leaves nothing in refused. After it and the kSafeSide call below, refused
  // holds exactly one message.
  EXPECT_THROW(LoadSyncChoices(bad, InvalidSetting::kRefuse, refused), ProfileValueError);
  // Under kSafeSide the bad Sovrascrivi is taken as false, while SoloModificati=1 is still read as
  // true.
  EXPECT_EQ(LoadSyncChoices(bad, InvalidSetting::kSafeSide, refused),
            (SyncChoices{.overwrite = false, .changed_only = true, .changed_only_dest = false}));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("Sovrascrivi=yes"), std::string::npos) << refused[0];

  IniFile settings(SettingsPath(dir.Path()));
  // Sovrascrivi and SoloModificati are overwritten in place and SoloModificatiDest is appended
  // after them.
  SaveSyncChoices(settings, {.overwrite = false, .changed_only = true, .changed_only_dest = true});
  settings.Save();
  EXPECT_EQ(dir.Read("Velmora.ini"),
            "[PARAMS]\r\nSovrascrivi=0\r\nSoloModificati=1\r\nSoloModificatiDest=1\r\n");
}

}  // namespace
}  // namespace velmora

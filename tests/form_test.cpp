// The form without a window toolkit, against a fake view and the substitute
// host: required fields, the busy rule, Esc and the close request, the
// settings, the connection mode, the log, the Put Files list and the wording.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "form/form_log.h"
#include "form/form_view.h"
#include "form/main_form.h"
#include "form/member_chooser.h"
#include "form/status_text.h"
#include "form/window_design.h"
#include "form/window_place.h"
#include "host/as400_connection.h"
#include "operations/member_record.h"
#include "tests/list_results.h"
#include "tests/source_file_seed.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "text/local_file.h"
#include "text/sha256.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::PeerSession;
using testing::ScriptedPeer;
using testing::TempDir;
using testing::TestCertificates;
using testing::WriteFileBytes;

std::string NameOf(ControlId control) {
  return std::string(SpecOf(control).name);
}

// A window that records what the form asks of it. on_paint runs where a
// window would repaint while an operation waits, and stands for the user's
// input that arrives meanwhile.
class FakeView final : public FormView {
 public:
  std::string FieldText(ControlId control) const override { return fields.at(NameOf(control)); }
  // A choice box takes one of its choices only, as the windows' do.
  void SetFieldText(ControlId control, const std::string& text) override {
    const ControlSpec& spec = SpecOf(control);
    if (spec.kind == ControlKind::kChoiceBox &&
        std::find(spec.choices.begin(), spec.choices.end(), text) == spec.choices.end()) {
      return;
    }
    fields.at(NameOf(control)) = text;
  }
  bool IsChecked(ControlId control) const override { return checks.at(NameOf(control)); }
  void SetChecked(ControlId control, bool checked) override {
    checks.at(NameOf(control)) = checked;
  }
  void FocusControl(ControlId control) override { focused.push_back(NameOf(control)); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInformation(const std::string& text) override { informations.push_back(text); }
  void ShowWarnings(const std::vector<std::string>& shown) override {
    warning_boxes.push_back(shown);
  }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowProgress(const ProgressBar& bar) override { bars.push_back(bar); }
  void ShowFolderLink(bool shown) override { folder_link = shown; }
  void ShowResume(bool shown) override { resume = shown; }
  std::vector<std::string> ChooseFiles() override { return chosen; }
  std::vector<std::string> ChooseMembers(const std::vector<MemberRow>& rows,
                                         const std::string& subtitle) override {
    offered.push_back(rows);
    subtitles.push_back(subtitle);
    busy_when_choosing = form->Busy();
    return members_chosen;
  }
  void OpenAddress(const std::string& address) override { addresses.push_back(address); }
  bool OpenFolder(const std::string& folder) override {
    folders.push_back(folder);
    return folder_opens;
  }
  void LetWindowPaint() override {
    ++paints;
    if (on_paint) on_paint();
  }
  void SetBusy(bool busy) override { busy_changes.push_back(busy); }
  // As a window does: the close request asks the form, then FormClose runs.
  void Close() override {
    ++close_calls;
    if (form->FormCloseQuery()) {
      form->FormClose();
      closed = true;
    }
  }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  // What the status line shows now.
  std::string Status() const { return statuses.empty() ? std::string() : statuses.back(); }
  ScreenRect WindowPlace() const override { return place; }
  void PlaceWindow(const ScreenRect& given) override { placed.push_back(given); }

  // Where the window is, and where the form put it.
  ScreenRect place{10, 20, 300, 400};
  std::vector<ScreenRect> placed;

  std::map<std::string, std::string> fields = {
      {"edtSistema", ""},      {"edtUtente", ""},       {"edtPassword", ""},
      {"EdtLib", ""},          {"EdtFile", ""},         {"edtMemberList", ""},
      {"edtLibDest", ""},      {"EdtFileDest", ""},     {"edtFilesDest", ""},
      {"EdtLibData", ""},      {"EdtFileData", ""},     {"EdtLibSData", ""},
      {"EdtFileSData", ""},    {"edtConnessioni", "1"}, {"edtCCSID", ""},
      {"cmbFormato", "Testo"}, {"cmbFormatoS", "Testo"}};
  std::map<std::string, bool> checks = {{"chkPassivo", false},
                                        {"chkTLS", false},
                                        {"chkDateSorgente", false},
                                        {"chkSoloModificati", false},
                                        {"chkSoloModificatiDest", false}};
  std::vector<std::string> errors, informations, statuses, addresses, folders, log, chosen, focused;
  std::vector<std::vector<std::string>> warning_boxes;
  std::vector<ProgressBar> bars;
  // The member chooser: the rows of each opening, the answer it gives.
  std::vector<std::vector<MemberRow>> offered;
  std::vector<std::string> subtitles;
  std::vector<std::string> members_chosen;
  bool busy_when_choosing = false;
  bool folder_link = false;
  bool folder_opens = true;
  bool resume = false;
  std::vector<bool> busy_changes;
  int paints = 0;
  int close_calls = 0;
  bool closed = false;
  std::function<void()> on_paint;
  MainForm* form = nullptr;
};

// What a window's close writes after the profile's keys when the GetData and
// SetData fields and the lists are empty: their keys and the window's place.
constexpr char kRememberedAfterClose[] =
    "LibData=\r\nFileData=\r\nLibSData=\r\nFileSData=\r\nFinestra=10,20,300,400\r\n";

// The form on its fake view with the user and password of the AS400 tab
// filled in, and no host: what the form does before and without one.
class FormWithoutHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.form = &form;
    view.fields["edtUtente"] = "TESTER";
    view.fields["edtPassword"] = "SECRET";
  }

  TempDir work;
  FakeView view;
  MainForm form{work.Path(), view};
};

// The form pointed at the substitute host, which holds MYLIB/CUSTOMERS.
class FormTest : public FormWithoutHostTest {
 protected:
  void SetUp() override {
    FormWithoutHostTest::SetUp();
    view.fields["edtSistema"] = host.Address();
    WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/file.json", R"({"rcdlen": 40})");
    WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "R1\nR2\n");
  }

  int Count(std::string_view prefix) const {
    int count = 0;
    for (const std::string& line : host.TranscriptLines()) count += line.starts_with(prefix);
    return count;
  }

  HostSim host;
};

// The form pointed at a scripted host that takes its time over TYPE A and
// over the data of MYLIB/CUSTOMERS, so that the form waits and lets the
// window paint.
class SlowHostTest : public FormWithoutHostTest {
 protected:
  void SetUp() override {
    FormWithoutHostTest::SetUp();
    view.fields["edtSistema"] = peer.Address();
    view.fields["EdtLibData"] = "MYLIB";
    view.fields["EdtFileData"] = "CUSTOMERS";
  }

  ScriptedPeer peer{[](PeerSession& session) {
    using std::chrono_literals::operator""ms;
    testing::SlowGetData(session, {.before_type_reply = 150ms, .before_second_record = 150ms});
  }};
};

struct RequiredCase {
  void (MainForm::*button)();
  const char* lib;
  const char* file;
  std::map<std::string, std::string> fields;
  const char* message;
  const char* focused;  // the field that gets the focus after the message
};

TEST_F(FormTest, ABlankRequiredFieldStopsTheOperationBeforeItConnectsAndGetsTheFocus) {
  const RequiredCase cases[] = {
      {&MainForm::Button1Click,
       "EdtLib",
       "EdtFile",
       {{"EdtLib", " "}, {"EdtFile", "QRPGLESRC"}},
       "Indicare Libreria nella scheda Get Files.",
       "EdtLib"},
      {&MainForm::Button1Click,
       "EdtLib",
       "EdtFile",
       {{"EdtLib", "MYLIB"}, {"EdtFile", ""}},
       "Indicare Nome File nella scheda Get Files.",
       "EdtFile"},
      {&MainForm::BtnElencaClick,
       "EdtLib",
       "EdtFile",
       {{"EdtLib", ""}, {"EdtFile", "QRPGLESRC"}},
       "Indicare Libreria nella scheda Get Files.",
       "EdtLib"},
      {&MainForm::BtnElencaClick,
       "EdtLib",
       "EdtFile",
       {{"EdtLib", "MYLIB"}, {"EdtFile", " "}},
       "Indicare Nome File nella scheda Get Files.",
       "EdtFile"},
      {&MainForm::Button2Click,
       "edtLibDest",
       "EdtFileDest",
       {{"edtLibDest", "\t"}, {"EdtFileDest", "QRPGLESRC"}},
       "Indicare Libreria nella scheda Put Files.",
       "edtLibDest"},
      {&MainForm::Button3Click,
       "EdtLibData",
       "EdtFileData",
       {{"EdtLibData", ""}, {"EdtFileData", "CUSTOMERS"}},
       "Indicare Libreria nella scheda GetData.",
       "EdtLibData"},
      {&MainForm::Button5Click,
       "EdtLibSData",
       "EdtFileSData",
       {{"EdtLibSData", "MYLIB"}, {"EdtFileSData", "  "}},
       "Indicare Nome File nella scheda SetData.",
       "EdtFileSData"},
      // The AS400 tab's fields, once the operation's own are filled in.
      {&MainForm::Button1Click,
       "EdtLib",
       "EdtFile",
       {{"EdtLib", "MYLIB"}, {"EdtFile", "QRPGLESRC"}, {"edtSistema", " "}},
       "Indicare Sistema nella scheda AS400.",
       "edtSistema"},
      {&MainForm::Button3Click,
       "EdtLibData",
       "EdtFileData",
       {{"EdtLibData", "MYLIB"},
        {"EdtFileData", "CUSTOMERS"},
        {"edtSistema", "127.0.0.1:1"},
        {"edtUtente", ""}},
       "Indicare ID Utente nella scheda AS400.",
       "edtUtente"},
      // An empty password is never sent: the host counts each sign-on it
      // refuses, and enough of them disable the user profile.
      {&MainForm::Button3Click,
       "EdtLibData",
       "EdtFileData",
       {{"edtSistema", host.Address()}, {"edtUtente", "TESTER"}, {"edtPassword", ""}},
       "Indicare Parola d'ordine nella scheda AS400.",
       "edtPassword"},
  };
  for (const RequiredCase& required : cases) {
    SCOPED_TRACE(required.message);
    for (const auto& [name, text] : required.fields) view.fields[name] = text;
    view.errors.clear();
    view.focused.clear();
    (form.*required.button)();
    EXPECT_EQ(view.errors, std::vector<std::string>{required.message});
    EXPECT_EQ(view.focused, std::vector<std::string>{required.focused});
  }
  EXPECT_TRUE(host.TranscriptLines().empty());
  EXPECT_FALSE(form.AS400Connection1.Connected());
  EXPECT_TRUE(view.offered.empty());
}

TEST_F(SlowHostTest, AClickForwardedWhileAnOperationRunsIsDropped) {
  view.on_paint = [&] {
    EXPECT_TRUE(form.Busy());
    form.Button3Click();
    form.Button1Click();
  };
  form.Button3Click();
  form.FormClose();

  EXPECT_GT(view.paints, 0);
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_PEER_OK(peer);
  int retrieves = 0;
  for (const std::string& line : peer.Commands()) {
    retrieves += line == "RETR MYLIB/CUSTOMERS.CUSTOMERS";
  }
  EXPECT_EQ(retrieves, 1);
  EXPECT_EQ(view.busy_changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(view.statuses.back(), "GetData: 2 righe in MYLIB/CUSTOMERS.DATA");
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), "R1\r\nR2\r\n");
}

TEST_F(SlowHostTest, ACloseRequestDuringGetDataCancelsItThenClosesAndSavesTheSettings) {
  work.Write("MYLIB/CUSTOMERS.DATA", "OLD\r\n");
  view.fields["EdtLib"] = "SRCLIB";
  bool refused = false;
  view.on_paint = [&] {
    if (!refused) refused = !form.FormCloseQuery();
  };
  form.Button3Click();

  EXPECT_TRUE(refused);
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.statuses.back(), "GetData: annullato");
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), "OLD\r\n");
  EXPECT_EQ(view.close_calls, 1);
  EXPECT_TRUE(view.closed);
  EXPECT_FALSE(form.AS400Connection1.Connected());
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=" + peer.Address() +
                "\r\nUtente=TESTER\r\nLib=SRCLIB\r\nFile=\r\n"
                "LibDest=\r\nFileDest=\r\nFormato=Testo\r\nPassivo=0\r\nTLS=0\r\n"
                "CertificatoCA=\r\nCCSID=\r\nConnessioni=1\r\nDateSorgente=0\r\nSovrascrivi="
                "0\r\nSoloModificati=0\r\nSoloModificatiDest=0\r\n"
                "LibData=MYLIB\r\nFileData=CUSTOMERS\r\nLibSData=\r\n"
                "FileSData=\r\nFinestra=10,20,300,400\r\n");
  peer.Finish();
}

TEST_F(SlowHostTest, EscDuringGetDataDropsTheConnectionAndKeepsTheOldFile) {
  work.Write("MYLIB/CUSTOMERS.DATA", "OLD\r\n");
  view.on_paint = [&] {
    if (view.Status().ends_with(" MYLIB/CUSTOMERS.CUSTOMERS")) form.Cancel();
  };
  form.Button3Click();

  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.statuses.back(), "GetData: annullato");
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), "OLD\r\n");
  EXPECT_FALSE(form.AS400Connection1.Connected());
  EXPECT_EQ(view.close_calls, 0);
  peer.Finish();
}

TEST_F(FormTest, EscDuringPutFilesEndsTheListAfterTheMemberUnderWay) {
  work.Write("src/A.RPGLE", "A1\r\n");
  work.Write("src/B.RPGLE", "B1\r\n");
  view.fields["edtLibDest"] = "DEVLIB";
  view.fields["EdtFileDest"] = "QRPGLESRC";
  form.AddFiles({work.Path() + "src/A.RPGLE", work.Path() + "src/B.RPGLE"});
  view.on_paint = [&] {
    if (view.Status() == "1/2 A.RPGLE") form.Cancel();
  };
  form.Button2Click();

  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(Count("STOR DEVLIB/QRPGLESRC.A"), 1);
  EXPECT_EQ(Count("STOR DEVLIB/QRPGLESRC.B"), 0);
  EXPECT_EQ(Count("RCMD CHGPFM FILE(DEVLIB/QRPGLESRC) MBR(A)"), 1);
  EXPECT_EQ(view.statuses.back(), "Put Files: annullato dopo 1 di 2 file");
  // What is left, for Riprendi.
  EXPECT_TRUE(view.resume);
}

TEST_F(FormTest, TheLogHoldsTheDialogueWithThePasswordMaskedAndTheFilesWritten) {
  view.fields["EdtLibData"] = "MYLIB";
  view.fields["EdtFileData"] = "CUSTOMERS";
  form.Button3Click();

  const std::string log = form.Log().Text();
  EXPECT_NE(log.find("> USER TESTER\n"), std::string::npos) << log;
  EXPECT_NE(log.find("> PASS ****\n"), std::string::npos) << log;
  EXPECT_NE(log.find("> RETR MYLIB/CUSTOMERS.CUSTOMERS\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Scritto " + work.Path() + "MYLIB/CUSTOMERS.DATA\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
  // Every line the form keeps reaches the view, each with its time.
  ASSERT_EQ(view.log.size(), form.Log().Lines().size());
  for (const std::string& line : view.log) {
    ASSERT_GT(line.size(), 13u);
    EXPECT_EQ(line[2], ':') << line;
    EXPECT_EQ(line[8], '.') << line;
  }
}

TEST_F(FormTest, HostTextInTheErrorBoxAndTheLogHasItsControlCharactersVisible) {
  view.fields["edtPassword"] = "WRONG";
  view.fields["EdtLibData"] = "MYLIB";
  view.fields["EdtFileData"] = "CUSTOMERS";
  form.Button3Click();
  ASSERT_EQ(view.errors.size(), 1u);
  for (char c : view.errors[0]) {
    EXPECT_TRUE(c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= ' ') << view.errors[0];
  }
  EXPECT_NE(form.Log().Text().find("Errore: "), std::string::npos);
  EXPECT_EQ(view.statuses.back(), "GetData: non riuscito");
}

TEST_F(FormWithoutHostTest, SettingsGoFromTheFileIntoTheFieldsAndBack) {
  work.Write("Velmora.ini", "[PARAMS]\r\nSistema=host1\r\nLibDest=DEVLIB\r\n");
  // Missing keys uncheck the boxes: active mode over plain FTP.
  view.checks["chkPassivo"] = true;
  view.checks["chkTLS"] = true;
  view.checks["chkDateSorgente"] = false;
  form.FormCreate();
  EXPECT_EQ(view.fields["edtSistema"], "host1");
  EXPECT_EQ(view.fields["edtLibDest"], "DEVLIB");
  EXPECT_FALSE(view.checks["chkPassivo"]);
  EXPECT_FALSE(view.checks["chkTLS"]);
  view.fields["EdtFile"] = "QCLSRC";
  form.FormClose();
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=host1\r\nLibDest=DEVLIB\r\nUtente=TESTER\r\nLib=\r\n"
            "File=QCLSRC\r\nFileDest=\r\nFormato=Testo\r\nPassivo=0\r\nTLS=0\r\nCertificatoCA="
            "\r\nCCSID=\r\n"
            "Connessioni=1\r\nDateSorgente=0\r\nSovrascrivi=0\r\nSoloModificati="
            "0\r\nSoloModificatiDest=0\r\n" +
                std::string(kRememberedAfterClose));
}

// The GetData and SetData fields, the member list, the Put Files list and
// the window's place are saved on close and restored at the next start.
TEST_F(FormWithoutHostTest, TheFieldsListsAndPlaceOfOneRunComeBackAtTheNext) {
  form.FormCreate();
  EXPECT_TRUE(view.placed.empty());
  view.fields["EdtLibData"] = "DATALIB";
  view.fields["EdtFileData"] = "CUSTOMERS";
  view.fields["EdtLibSData"] = "SETLIB";
  view.fields["EdtFileSData"] = "ORDERS";
  view.fields["edtMemberList"] = "ORD001\n\nCUSTINQ\n";
  view.fields["edtFilesDest"] = work.Path() + "src/A.RPGLE";
  view.place = {-40, 30, 500, 600};
  form.FormClose();

  FakeView next;
  MainForm again(work.Path(), next);
  next.form = &again;
  again.FormCreate();
  EXPECT_EQ(next.fields["EdtLibData"], "DATALIB");
  EXPECT_EQ(next.fields["EdtFileData"], "CUSTOMERS");
  EXPECT_EQ(next.fields["EdtLibSData"], "SETLIB");
  EXPECT_EQ(next.fields["EdtFileSData"], "ORDERS");
  EXPECT_EQ(next.fields["edtMemberList"], "ORD001\n\nCUSTINQ");
  EXPECT_EQ(next.fields["edtFilesDest"], work.Path() + "src/A.RPGLE");
  EXPECT_EQ(next.placed, (std::vector<ScreenRect>{{-40, 30, 500, 600}}));
  // The password never is.
  EXPECT_EQ(work.Read("Velmora.ini").find("SECRET"), std::string::npos);
}

TEST(WindowPlaceText, FourNumbersAndBack) {
  EXPECT_EQ(PlaceText({-8, 30, 291, 385}), "-8,30,291,385");
  EXPECT_EQ(PlaceOfText("-8,30,291,385"), (ScreenRect{-8, 30, 291, 385}));
  for (const char* refused :
       {"", "1,2,3", "1,2,3,4,5", "1,2,x,4", "1,2,0,4", "1, 2,3,4", "1,2,3,"}) {
    EXPECT_FALSE(PlaceOfText(refused).has_value()) << refused;
  }
}

TEST_F(FormWithoutHostTest, TheConnectionBoxesComeFromTheFileAndGoBackWithTheCaFileKept) {
  work.Write("Velmora.ini",
             "[PARAMS]\r\nPassivo=1\r\nTLS=0\r\nCertificatoCA=certs/ca.pem\r\n"
             "Sistema=host1\r\n");
  form.FormCreate();
  EXPECT_TRUE(view.checks["chkPassivo"]);
  EXPECT_FALSE(view.checks["chkTLS"]);
  view.checks["chkPassivo"] = false;
  view.checks["chkTLS"] = true;
  view.checks["chkDateSorgente"] = false;
  form.FormClose();
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nPassivo=0\r\nTLS=1\r\nCertificatoCA=certs/ca.pem\r\n"
            "Sistema=host1\r\nUtente=TESTER\r\nLib=\r\nFile=\r\nLibDest=\r\nFileDest=\r\n"
            "Formato=Testo\r\nCCSID=\r\nConnessioni=1\r\nDateSorgente=0\r\nSovrascrivi="
            "0\r\nSoloModificati=0\r\nSoloModificatiDest=0\r\n" +
                std::string(kRememberedAfterClose));
}

// Each tab's "Solo modificati" starts from its key and goes back into it;
// Sovrascrivi, which no control shows, is kept; a bad value is told and
// taken as off.
TEST_F(FormTest, TheChangedOnlyBoxesComeFromTheirKeysAndGoBack) {
  work.Write("Velmora.ini",
             "[PARAMS]\r\nSovrascrivi=1\r\nSoloModificati=1\r\n"
             "SoloModificatiDest=2\r\n");
  form.FormCreate();
  EXPECT_EQ(view.errors, (std::vector<std::string>{"Settings file \"" + work.Path() +
                                                   "Velmora.ini\": SoloModificatiDest=2 is not "
                                                   "allowed; SoloModificatiDest takes 0 or 1."}));
  EXPECT_TRUE(view.checks["chkSoloModificati"]);
  EXPECT_FALSE(view.checks["chkSoloModificatiDest"]);
  view.checks["chkSoloModificati"] = false;
  view.checks["chkSoloModificatiDest"] = true;
  form.FormClose();
  const std::string saved = work.Read("Velmora.ini");
  EXPECT_TRUE(saved.starts_with(
      "[PARAMS]\r\nSovrascrivi=1\r\nSoloModificati=0\r\nSoloModificatiDest=1\r\n"))
      << saved;
}

// A value the keys do not allow is told and shown on its safe side, TLS
// checked, passive mode unchecked and the host's own CCSID, and the save
// writes what the controls show.
TEST_F(FormWithoutHostTest, InvalidConnectionValuesAreToldShownOnTheSafeSideAndSavedValid) {
  work.Write("Velmora.ini", "[PARAMS]\r\nPassivo=yes\r\nTLS=on\r\nCCSID=utf8\r\n");
  view.checks["chkPassivo"] = true;
  view.checks["chkTLS"] = false;
  view.checks["chkDateSorgente"] = false;
  view.fields["edtCCSID"] = "1208 UTF-8";
  form.FormCreate();
  const std::string path = work.Path() + "Velmora.ini";
  EXPECT_EQ(view.errors,
            (std::vector<std::string>{
                "Settings file \"" + path + "\": Passivo=yes is not allowed; Passivo takes 0 or 1.",
                "Settings file \"" + path + "\": TLS=on is not allowed; TLS takes 0 or 1.",
                "Settings file \"" + path +
                    "\", key CCSID: The CCSID \"utf8\" must be a whole number from 1 to 65533."}));
  EXPECT_FALSE(view.checks["chkPassivo"]);
  EXPECT_TRUE(view.checks["chkTLS"]);
  EXPECT_EQ(view.fields["edtCCSID"], "");
  form.FormClose();
  const std::string saved = work.Read("Velmora.ini");
  EXPECT_NE(saved.find("\r\nPassivo=0\r\nTLS=1\r\nCCSID=\r\n"), std::string::npos) << saved;
}

// One format for both data tabs: a pick on either shows on the other, the
// file's Formato fills both, and one the boxes cannot show is told and saved
// as the Testo they show.
TEST_F(FormTest, TheFormatIsOneForBothDataTabsAndComesFromFormato) {
  work.Write("Velmora.ini", "[PARAMS]\r\nFormato=CSV\r\n");
  form.FormCreate();
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(view.fields["cmbFormato"], "CSV");
  EXPECT_EQ(view.fields["cmbFormatoS"], "CSV");
  view.fields["cmbFormatoS"] = "Testo";
  form.FormatoChange(ControlId::kCmbFormatoS);
  EXPECT_EQ(view.fields["cmbFormato"], "Testo");
  view.fields["cmbFormato"] = "CSV";
  form.FormatoChange(ControlId::kCmbFormato);
  EXPECT_EQ(view.fields["cmbFormatoS"], "CSV");
  form.FormClose();
  EXPECT_NE(work.Read("Velmora.ini").find("\r\nFormato=CSV\r\n"), std::string::npos);

  work.Write("Velmora.ini", "[PARAMS]\r\nFormato=Excel\r\n");
  FakeView other;
  MainForm fresh(work.Path(), other);
  other.form = &fresh;
  fresh.FormCreate();
  EXPECT_EQ(other.errors, std::vector<std::string>{"Settings file \"" + work.Path() +
                                                   "Velmora.ini\": Formato=Excel is not allowed; "
                                                   "Formato takes Testo or CSV. The window shows "
                                                   "Testo."});
  EXPECT_EQ(other.fields["cmbFormato"], "Testo");
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nFormato=Testo\r\nSistema=\r\nUtente=\r\n"
            "Lib=\r\nFile=\r\nLibDest=\r\nFileDest=\r\n");
}

// The ticked box keeps the dates of Get Files: the companion beside the
// source, and the host's warning when it cannot.
TEST_F(FormTest, TheSourceDatesBoxTakesGetFilesThroughRunsql) {
  // A member of type TEXT has no description file: its companion is the
  // last file written.
  std::vector<testing::SeedMember> members = testing::SeedMembers();
  members.push_back({"M1", "TEXT", "Uno", "note\n"});
  testing::SeedSourceFile(host.Root(), members);
  testing::SeedStamps(host.Root(), "ORD001", {"000100190502", "000150000000"});
  view.fields["EdtLib"] = "DEVLIB";
  view.fields["EdtFile"] = "QRPGLESRC";
  view.fields["edtMemberList"] = "ORD001\nM1";
  view.checks["chkDateSorgente"] = true;
  form.Button1Click();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(work.Read("DEVLIB/QRPGLESRC/.velmora/dates/ORD001.RPGLE").substr(0, 12),
            "000100190502");
  EXPECT_GT(Count("RCMD RUNSQL"), 0);
  // The folder the window opens is the member folder, not the dates'.
  EXPECT_TRUE(view.folder_link);
  form.OpenFolderClick();
  EXPECT_EQ(view.folders, std::vector<std::string>{work.Path() + "DEVLIB/QRPGLESRC/"});
}

// DateSorgente shows as the check box and goes back as 0 or 1; a value it
// does not allow is told and shown checked, the dates kept.
TEST_F(FormTest, SourceDatesComeFromTheFileAndGoBackAsTheBoxShows) {
  const std::string path = work.Path() + "Velmora.ini";
  for (const auto& [stored, checked, saved, told] :
       std::vector<std::tuple<std::string, bool, std::string, std::string>>{
           {"", false, "0", ""},
           {"DateSorgente=\r\n", false, "0", ""},
           {"DateSorgente=1\r\n", true, "1", ""},
           {"DateSorgente=yes\r\n", true, "1",
            "Settings file \"" + path +
                "\": DateSorgente=yes is not allowed; DateSorgente takes 0 or 1."}}) {
    SCOPED_TRACE(stored);
    work.Write("Velmora.ini", "[PARAMS]\r\n" + stored);
    view.errors.clear();
    view.checks["chkDateSorgente"] = !checked;
    form.FormCreate();
    EXPECT_EQ(view.checks["chkDateSorgente"], checked);
    EXPECT_EQ(view.errors,
              told.empty() ? std::vector<std::string>{} : std::vector<std::string>{told});
    form.FormClose();
    const std::string file = work.Read("Velmora.ini");
    EXPECT_NE(file.find("\nDateSorgente=" + saved + "\r\n"), std::string::npos) << file;
  }
}

// Counts the writes of one file of a folder as the system reports them: a
// file of that name closed after writing, or another file renamed over it.
class FileWrites {
 public:
  FileWrites(const std::string& folder, std::string name)
      : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    EXPECT_GE(inotify_, 0);
    EXPECT_GE(::inotify_add_watch(inotify_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  }
  ~FileWrites() { ::close(inotify_); }
  FileWrites(const FileWrites&) = delete;
  FileWrites& operator=(const FileWrites&) = delete;

  // The writes since the last call: the system has queued each by the time
  // the call that made it returned.
  int Take() {
    int writes = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t size = ::read(inotify_, buffer, sizeof buffer);
      if (size <= 0) return writes;
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len != 0 && name_ == event->name) ++writes;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int inotify_;
  std::string name_;
};

// Velmora.ini is read once when the window opens and written once then and
// once when it closes, whole: its other keys, sections and comments stay, an
// operation neither reads nor writes it, and what another program wrote into
// it meanwhile is not merged in.
TEST_F(FormTest, TheSettingsFileIsReadOnceAndWrittenOnceAtStartAndOnceOnClose) {
  work.Write("Velmora.ini",
             "; mine\r\n[PARAMS]\r\nSistema=host1\r\nCertificatoCA=certs/ca.pem\r\nMio=1\r\n"
             "[Altro]\r\nx=1\r\n");
  FileWrites writes(work.Path(), "Velmora.ini");
  form.FormCreate();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(writes.Take(), 1);
  work.Write("Velmora.ini", "[PARAMS]\r\nSistema=elsewhere\r\nConnessioni=many\r\n");
  writes.Take();

  view.fields["edtSistema"] = host.Address();
  view.fields["EdtLibData"] = "MYLIB";
  view.fields["EdtFileData"] = "CUSTOMERS";
  form.Button3Click();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(writes.Take(), 0);

  view.fields["EdtFile"] = "QCLSRC";
  view.fields["edtConnessioni"] = "4";
  view.checks["chkPassivo"] = true;
  form.FormClose();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(writes.Take(), 1);
  EXPECT_EQ(work.Read("Velmora.ini"),
            "; mine\r\n[PARAMS]\r\nSistema=" + host.Address() +
                "\r\nCertificatoCA=certs/ca.pem\r\nMio=1\r\nUtente=TESTER\r\nLib=\r\n"
                "File=QCLSRC\r\nLibDest=\r\nFileDest=\r\nFormato=Testo\r\nPassivo=1\r\nTLS="
                "0\r\nCCSID=\r\n"
                "Connessioni=4\r\nDateSorgente=0\r\nSovrascrivi=0\r\nSoloModificati="
                "0\r\nSoloModificatiDest=0\r\nLibData=MYLIB\r\nFileData=CUSTOMERS\r\nLibSData=\r\n"
                "FileSData=\r\nFinestra=10,20,300,400\r\n[Altro]\r\nx=1\r\n");
}

TEST_F(FormTest, TheCcsidAndTheConnectionCountComeFromTheFileReachTheHostAndGoBack) {
  work.Write("Velmora.ini", "[PARAMS]\r\nCCSID=1208\r\nConnessioni=3\r\n");
  form.FormCreate();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.fields["edtCCSID"], "1208 UTF-8");
  EXPECT_EQ(view.fields["edtConnessioni"], "3");

  view.fields["edtSistema"] = host.Address();
  view.fields["EdtLibData"] = "MYLIB";
  view.fields["EdtFileData"] = "CUSTOMERS";
  form.Button3Click();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(Count("TYPE C 1208"), 1);
  EXPECT_EQ(Count("TYPE A"), 0);

  // A typed CCSID is kept as its number, whatever follows it.
  view.fields["edtCCSID"] = " 37 EBCDIC";
  view.fields["edtConnessioni"] = "5";
  form.FormClose();
  const std::string saved = work.Read("Velmora.ini");
  EXPECT_NE(saved.find("\r\nCCSID=37\r\nConnessioni=5\r\n"), std::string::npos) << saved;
}

TEST_F(FormWithoutHostTest, AConnectionCountTheBoxCannotShowIsToldAndShownAsOne) {
  work.Write("Velmora.ini", "[PARAMS]\r\nConnessioni=9\r\n");
  form.FormCreate();
  EXPECT_EQ(view.errors, std::vector<std::string>{
                             "The setting Connessioni in Velmora.ini must be a number from 1 to 8, "
                             "not \"9\"."});
  EXPECT_EQ(view.fields["edtConnessioni"], "1");
}

TEST_F(FormTest, ACcsidThatIsNotANumberIsRefusedBeforeAnythingIsSent) {
  view.fields["edtCCSID"] = "UTF8";
  view.fields["EdtLibData"] = "MYLIB";
  view.fields["EdtFileData"] = "CUSTOMERS";
  form.Button3Click();
  EXPECT_EQ(view.errors,
            std::vector<std::string>{"The CCSID \"UTF8\" must be a whole number from 1 to 65533."});
  EXPECT_TRUE(host.TranscriptLines().empty());
}

TEST(CcsidChoice, TheNumberOfAChoiceAndTheChoiceOfANumber) {
  const std::pair<const char*, const char*> numbers[] = {
      {"", ""},     {"1208 UTF-8", "1208"}, {" 923 ISO 8859-15", "923"}, {"1252\tWin", "1252"},
      {"37", "37"}, {"abc def", "abc"}};
  for (const auto& [choice, number] : numbers) EXPECT_EQ(CcsidOfChoice(choice), number) << choice;
  const std::pair<const char*, const char*> choices[] = {
      {"", ""}, {"1208", "1208 UTF-8"}, {"819", "819 ISO 8859-1"}, {"37", "37"}, {"120", "120"}};
  for (const auto& [number, choice] : choices) EXPECT_EQ(ChoiceOfCcsid(number), choice) << number;
}

// Esc pressed again and again while Put Files sends over three connections
// to a host at a distance: each connection finishes the file it is on, so
// every member that was begun is whole on the host and has its type.
TEST(FormConnections, EscDuringPutFilesLetsEveryConnectionFinishItsFile) {
  HostSimOptions options;
  options.reply_delay_ms = 30;
  HostSim host(options);
  TempDir work;
  FakeView view;
  MainForm form(work.Path(), view);
  view.form = &form;
  view.fields["edtSistema"] = host.Address();
  view.fields["edtUtente"] = "TESTER";
  view.fields["edtPassword"] = "SECRET";
  view.fields["edtLibDest"] = "DEVLIB";
  view.fields["EdtFileDest"] = "QRPGLESRC";
  view.fields["edtConnessioni"] = "3";
  form.AddFiles(testing::NumberedSources(work, 9));
  bool escaped = false;
  view.on_paint = [&] {
    escaped = escaped ||
              std::any_of(view.statuses.begin(), view.statuses.end(),
                          [](const std::string& status) { return status.ends_with(" F3.RPGLE"); });
    if (escaped) form.Cancel();
  };
  form.Button2Click();

  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_TRUE(view.statuses.back().starts_with("Put Files: annullato dopo "))
      << view.statuses.back();
  int stored = 0;
  for (const std::string& line : host.TranscriptLines()) {
    const std::size_t at = line.find("STOR DEVLIB/QRPGLESRC.");
    if (at == std::string::npos) continue;
    ++stored;
    const std::string member = line.substr(at + 22);
    EXPECT_EQ(testing::ReadFileBytes(host.Root() + "DEVLIB/QRPGLESRC/" + member + ".MBR"),
              "LINE " + member.substr(1) + "\n");
    bool typed = false;
    for (const std::string& other : host.TranscriptLines()) {
      typed = typed || other.find("RCMD CHGPFM FILE(DEVLIB/QRPGLESRC) MBR(" + member +
                                  ") SRCTYPE(RPGLE)") != std::string::npos;
    }
    EXPECT_TRUE(typed) << member;
  }
  EXPECT_GE(stored, 3);
  EXPECT_LT(stored, 9);
}

// A form on host with the AS400 tab filled in and the connection count given.
struct FormOnHost {
  FormOnHost(const HostSim& host, const std::string& connections) {
    view.form = &form;
    view.fields["edtSistema"] = host.Address();
    view.fields["edtUtente"] = "TESTER";
    view.fields["edtPassword"] = "SECRET";
    view.fields["edtConnessioni"] = connections;
  }

  TempDir work;
  FakeView view;
  MainForm form{work.Path(), view};
};

// Get Files and Put Files with one member or file that fails, over one
// connection and over three, from a host at once and at a distance (its
// connections then interleave): the summary counts exactly the members
// written or sent, a skipped one never, and names the one that failed, which
// the error box names too.
TEST(FormConnections, AFailedListsSummaryCountsExactlyWhatWasDoneAndNamesTheFailure) {
  for (int delay : {0, 20}) {
    HostSim host(HostSimOptions{.demo = true, .reply_delay_ms = delay});
    for (const std::string connections : {"1", "3"}) {
      SCOPED_TRACE("delay " + std::to_string(delay) + ", connections " + connections);
      FormOnHost get(host, connections);
      get.view.fields["EdtLib"] = "DEMOLIB";
      get.view.fields["EdtFile"] = "QRPGLESRC";
      // The second ORD001 is skipped: its file is the first one's.
      get.view.fields["edtMemberList"] = "ORD001\nCUSTINQ\nORD001\nnosuch\nCUSTBAL";
      get.form.Button1Click();
      EXPECT_EQ(get.view.errors,
                std::vector<std::string>{
                    "Specified member NOSUCH not found in file QRPGLESRC in library DEMOLIB.\r\n"});
      const std::vector<std::string> written = testing::DemoMembersWritten(get.work.Path());
      if (connections == "1") {
        EXPECT_EQ(written, (std::vector<std::string>{"ORD001", "CUSTINQ"}));
      } else {
        // Taken before nosuch, both are finished; CUSTBAL may have been taken.
        EXPECT_TRUE(written == (std::vector<std::string>{"ORD001", "CUSTINQ"}) ||
                    written == (std::vector<std::string>{"ORD001", "CUSTINQ", "CUSTBAL"}))
            << ::testing::PrintToString(written);
      }
      EXPECT_EQ(get.view.statuses.back(), "1 avviso \xC2\xB7 " + std::to_string(written.size()) +
                                              " di 5 membri scritti, fermato a nosuch");

      FormOnHost put(host, connections);
      const std::vector<std::string> paths = testing::NumberedSources(put.work, 9, 5);
      const std::string lib = "PUT" + connections;
      put.view.fields["edtLibDest"] = lib;
      put.view.fields["EdtFileDest"] = "QRPGLESRC";
      put.form.AddFiles(paths);
      put.form.Button2Click();
      EXPECT_EQ(put.view.errors, std::vector<std::string>{"Cannot open file \"" + paths[4] +
                                                          "\". " + SystemErrorText(ENOENT) + "."});
      const std::vector<std::string> sent = testing::MembersSent(host, lib);
      if (connections == "1") {
        EXPECT_EQ(sent, (std::vector<std::string>{"F1", "F2", "F3", "F4"}));
      } else {
        // Those taken before F5 are finished; some after it may have been taken.
        const std::vector<std::string> before = {"F1", "F2", "F3", "F4"};
        EXPECT_TRUE(std::includes(sent.begin(), sent.end(), before.begin(), before.end()))
            << ::testing::PrintToString(sent);
      }
      EXPECT_EQ(put.view.statuses.back(), "Put Files: " + std::to_string(sent.size()) +
                                              " di 9 file inviati, fermato a F5.RPGLE");
    }
  }
}

// The form against a substitute host started with the test's options: the
// AS400 tab filled in for it and the GetData tab for MYLIB/CUSTOMERS.
class ConnectionModeTest : public FormWithoutHostTest {
 protected:
  void Start(HostSimOptions options) {
    host.emplace(std::move(options));
    view.fields["edtSistema"] = host->Address();
    view.fields["EdtLibData"] = "MYLIB";
    view.fields["EdtFileData"] = "CUSTOMERS";
    WriteFileBytes(host->Root() + "MYLIB/CUSTOMERS/file.json", R"({"rcdlen": 40})");
    WriteFileBytes(host->Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "R1\nR2\n");
  }

  std::optional<HostSim> host;
};

TEST_F(ConnectionModeTest, ThePassiveBoxReachesAHostThatCannotConnectBack) {
  HostSimOptions options;
  options.passive_only = true;
  Start(options);
  form.Button3Click();
  EXPECT_EQ(view.errors, std::vector<std::string>{"Unable to open data connection.\r\n"});
  EXPECT_EQ(view.statuses.back(), "GetData: non riuscito");
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "MYLIB/CUSTOMERS.DATA"));

  view.errors.clear();
  view.checks["chkPassivo"] = true;
  form.Button3Click();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.statuses.back(), "GetData: 2 righe in MYLIB/CUSTOMERS.DATA");
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), "R1\r\nR2\r\n");
  // The file's fields first, then its member.
  const std::vector<std::string> commands = host->TranscriptLines();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASV"), 2);
}

TEST_F(ConnectionModeTest, TheTlsBoxTrustsTheCaFileNamedRelativeToTheWorkFolder) {
  const TestCertificates certificates;
  HostSimOptions options;
  options.tls_certificate = certificates.ServerCertificate();
  options.tls_key = certificates.ServerKey();
  options.tls_required = true;
  Start(options);
  std::filesystem::create_directories(work.Path() + "certs");
  std::filesystem::copy_file(certificates.CaCertificate(), work.Path() + "certs/ca.pem");
  work.Write("Velmora.ini", "[PARAMS]\r\nSistema=" + host->Address() +
                                "\r\nTLS=1\r\nCertificatoCA=certs/ca.pem\r\n");
  form.FormCreate();
  ASSERT_TRUE(view.checks["chkTLS"]);
  form.Button3Click();
  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), "R1\r\nR2\r\n");
  const std::vector<std::string> commands = host->TranscriptLines();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front(), "AUTH TLS");
}

TEST_F(FormWithoutHostTest, ChosenAndDroppedFilesAreAddedAndLinesRemoved) {
  view.chosen = {"/a/ONE.RPGLE", "/a/TWO.CLLE"};
  form.Button4Click();
  form.AddFiles({"/b/THREE.PF"});
  form.Button4Click();
  EXPECT_EQ(view.fields["edtFilesDest"],
            "/a/ONE.RPGLE\n/a/TWO.CLLE\n/b/THREE.PF\n/a/ONE.RPGLE\n/a/TWO.CLLE");
  form.RemoveFiles(1, 2);
  EXPECT_EQ(view.fields["edtFilesDest"], "/a/ONE.RPGLE\n/a/ONE.RPGLE\n/a/TWO.CLLE");
  form.RemoveFiles(2, 9);
  EXPECT_EQ(view.fields["edtFilesDest"], "/a/ONE.RPGLE\n/a/ONE.RPGLE");
  form.RemoveFiles(5, 6);
  EXPECT_EQ(view.fields["edtFilesDest"], "/a/ONE.RPGLE\n/a/ONE.RPGLE");
  view.chosen.clear();
  form.Button4Click();
  EXPECT_EQ(view.fields["edtFilesDest"], "/a/ONE.RPGLE\n/a/ONE.RPGLE");
  form.ClearFiles();
  EXPECT_EQ(view.fields["edtFilesDest"], "");
}

TEST_F(FormWithoutHostTest, TheCreditLabelOpensTheHomePage) {
  form.Label6Click();
  EXPECT_EQ(view.addresses, std::vector<std::string>{"https://velmora.invalid/"});
}

TEST_F(FormWithoutHostTest, InformazioniTellsTheProjectsVersionAndTheHomePage) {
  form.AboutClick();
  EXPECT_EQ(view.informations, std::vector<std::string>{"Velmora " VELMORA_PROJECT_VERSION
                                                        "\nhttps://velmora.invalid/"});
  EXPECT_TRUE(view.errors.empty());
}

TEST(FieldLines, OneFinalEmptyLineDoesNotCountEmptyLinesInTheMiddleDo) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"\n", {""}},
      {"MBR1", {"MBR1"}},
      {"MBR1\n", {"MBR1"}},
      {"MBR1\n\n", {"MBR1", ""}},
      {"MBR1\n\nMBR2", {"MBR1", "", "MBR2"}},
      {"\nMBR1\nMBR2\n", {"", "MBR1", "MBR2"}},
      {"  mbr1 \n", {"  mbr1 "}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(FieldLines(text), lines) << text;
}

TEST(FormLog, KeepsTheLastTenThousandLines) {
  FormLog log;
  const auto when = std::chrono::system_clock::now();
  for (std::size_t i = 0; i <= FormLog::kMaxLines; ++i) log.Add("line " + std::to_string(i), when);
  ASSERT_EQ(log.Lines().size(), FormLog::kMaxLines);
  EXPECT_TRUE(log.Lines().front().ends_with(" line 1"));
  EXPECT_TRUE(log.Lines().back().ends_with(" line 10000"));
}

TEST(PlaceInside, MovesTheWindowTheLeastThatBringsItInside) {
  struct Case {
    ScreenRect window, area, placed;
  };
  const Case cases[] = {
      {{373, 247, 291, 385}, {0, 0, 1280, 1024}, {373, 247, 291, 385}},
      // A 1280x900 screen at a scale of 2: 640x450 with a 30-pixel panel.
      {{373, 247, 291, 385}, {0, 0, 640, 420}, {349, 35, 291, 385}},
      {{373, 247, 291, 385}, {1280, 0, 800, 600}, {1280, 215, 291, 385}},
      {{373, 247, 582, 770}, {0, 0, 500, 600}, {0, 0, 582, 770}},
  };
  for (const Case& place : cases) {
    const ScreenRect placed = PlaceInside(place.window, place.area);
    EXPECT_EQ(placed, place.placed) << placed.left << "," << placed.top;
  }
}

TEST(FitWindow, FitsTheFrameInsideTheAreaAndKeepsWhatTheUserGaveTheWindow) {
  constexpr ScreenRect kDesigned{373, 247, 291, 385};
  // A 1280x900 screen at a scale of 2 with a 30-pixel panel, and openbox's
  // frame there: a title bar of 10 pixels, a handle of 3 below.
  constexpr ScreenRect kArea{0, 0, 640, 435};
  constexpr ScreenRect kLarge{0, 0, 1280, 1024};
  constexpr ScreenRect kLow{0, 0, 640, 300};
  constexpr ScreenRect kShorter{0, 0, 640, 400};
  constexpr ScreenRect kSecond{1280, 0, 800, 600};
  constexpr FrameExtents kNone{};
  constexpr FrameExtents kFrame{1, 10, 1, 3};
  // Measured before the window manager sized its frame around the window.
  constexpr FrameExtents kUnsized{0, 0, -291, -385};
  // What the user did to the window after it was placed.
  enum Given { kNothing, kMoved, kResized };
  struct Case {
    const char* what;
    FrameExtents frame;
    ScreenRect window, area;
    Given given;
    ScreenRect fitted;
  };
  const Case cases[] = {
      {"frame not known yet", kNone, {373, 247, 291, 385}, kArea, kNothing, {349, 50, 291, 385}},
      {"frame known late", kFrame, {349, 50, 291, 385}, kArea, kNothing, {350, 60, 289, 372}},
      {"frame unsized", kUnsized, {349, 50, 291, 385}, kArea, kNothing, {349, 50, 291, 385}},
      {"room to spare", kFrame, {349, 50, 291, 385}, kLarge, kNothing, {374, 257, 289, 372}},
      {"area shrinking", kFrame, {374, 257, 289, 372}, kArea, kNothing, {350, 60, 289, 372}},
      {"area below size", kFrame, {350, 60, 289, 372}, kLow, kNothing, {350, 10, 289, 372}},
      {"second screen", kFrame, {350, 60, 289, 372}, kSecond, kNothing, {1281, 225, 289, 372}},
      {"moved, inside", kFrame, {100, 40, 289, 372}, kArea, kMoved, {100, 40, 289, 372}},
      {"moved, outside", kFrame, {500, 300, 289, 372}, kArea, kMoved, {350, 60, 289, 372}},
      {"moved, frame late", kFrame, {100, 40, 291, 385}, kArea, kMoved, {100, 40, 289, 372}},
      {"moved, frame off", kFrame, {0, 5, 289, 372}, kArea, kMoved, {1, 10, 289, 372}},
      {"resized, inside", kFrame, {20, 30, 400, 380}, kArea, kResized, {20, 30, 400, 380}},
      {"resized, shrinking", kFrame, {20, 30, 400, 380}, kShorter, kResized, {20, 17, 400, 380}},
  };
  for (const Case& fit : cases) {
    SCOPED_TRACE(fit.what);
    const WindowFit inputs{kDesigned, fit.frame,           fit.window,
                           fit.area,  fit.given == kMoved, fit.given == kResized};
    const ScreenRect fitted = FitWindow(inputs);
    EXPECT_EQ(fitted, fit.fitted) << fitted.left << "," << fitted.top << " " << fitted.width << "x"
                                  << fitted.height;
    WindowFit again = inputs;
    again.window = fitted;
    EXPECT_EQ(FitWindow(again), fitted);
  }
}

TEST(WindowDesign, NoTwoControlsOfAPageOverlapAtTheDesignSize) {
  // Labels take their caption's size; a caption of 5 pixels a character at
  // 13 pixels high is wider than the window's font makes it.
  const auto place = [](const ControlSpec& spec) {
    return PlaceOnPage(spec, kPageDesignWidth, kPageDesignHeight, 96,
                       static_cast<int>(spec.caption.size()) * 5, 13);
  };
  for (const ControlSpec& one : kControls) {
    const PixelRect a = place(one);
    EXPECT_LE(a.x + a.width, kPageDesignWidth) << one.name;
    EXPECT_LE(a.y + a.height, kPageDesignHeight) << one.name;
    for (const ControlSpec& other : kControls) {
      if (&one == &other || one.page != other.page) continue;
      const PixelRect b = place(other);
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << one.name << " and " << other.name;
    }
  }
}

TEST(WindowDesign, EachPageStartsAtItsFirstFieldAndNamesAreUnique) {
  const ControlId first[] = {ControlId::kEdtSistema, ControlId::kEdtLib, ControlId::kEdtLibDest,
                             ControlId::kEdtLibData, ControlId::kEdtLibSData};
  for (int page = 0; page < static_cast<int>(kPages.size()); ++page) {
    EXPECT_EQ(FirstField(page), first[page]) << page;
  }
  std::vector<std::string_view> names;
  for (const ControlSpec& spec : kControls) names.push_back(spec.name);
  for (const StatusPartSpec& part : kStatusParts) names.push_back(part.name);
  for (const PageSpec& page : kPages) names.push_back(page.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_THROW(SpecOf(ControlId::kBtnRegistro), std::out_of_range);
}

TEST(PlaceOnPage, FollowsTheAnchorsAndTheDpi) {
  struct Case {
    ControlId control;
    int page_width, page_height, dpi, text_width;
    PixelRect place;
  };
  const Case cases[] = {
      {ControlId::kEdtSistema, 375, 410, 96, 0, {90, 28, 171, 21}},
      {ControlId::kButton1, 375, 410, 96, 0, {0, 378, 75, 25}},
      {ControlId::kBtnElenca, 413, 495, 144, 0, {120, 447, 113, 38}},
      {ControlId::kEdtMemberList, 375, 410, 96, 0, {0, 40, 374, 336}},
      {ControlId::kEdtMemberList, 200, 300, 96, 0, {0, 40, 199, 226}},
      // The credit label, too narrow for its caption, widens about its centre.
      {ControlId::kLabel6, 275, 330, 96, 46, {110, 272, 46, 13}},
      {ControlId::kLabel6, 375, 350, 96, 46, {120, 292, 126, 13}},
      // A label takes its caption's size.
      {ControlId::kLabel13, 275, 330, 120, 70, {10, 208, 70, 13}},
  };
  for (const Case& test : cases) {
    const ControlSpec& spec = SpecOf(test.control);
    const PixelRect place =
        PlaceOnPage(spec, test.page_width, test.page_height, test.dpi, test.text_width, 13);
    EXPECT_EQ(place, test.place) << spec.name << " " << place.x << "," << place.y << " "
                                 << place.width << "x" << place.height;
  }
}

TEST(CaptionRoom, EndsAtTheNearestControlToTheRightOnTheCaptionsRows) {
  // A label of the AS400 page placed beside the credit label (120,272; 26x13).
  const auto beside_credit = [](int x, int y) {
    return ControlSpec{ControlId::kLabel2, "Label2", ControlKind::kLabel, "Sistema:", 0, {x, y}};
  };
  struct Case {
    ControlSpec label;
    int caption_height, room;
  };
  const Case cases[] = {
      // The AS400 page's labels end where their fields begin, at 90.
      {SpecOf(ControlId::kLabel4), 13, 82},
      {SpecOf(ControlId::kLabel13), 13, 82},
      {SpecOf(ControlId::kLabel14), 13, 82},
      // A caption tall enough to reach the check boxes' rows still ends there.
      {SpecOf(ControlId::kLabel4), 40, 82},
      // The library's caption ends at the file's, the file's at the page's edge.
      {SpecOf(ControlId::kLabel1), 13, 128},
      {SpecOf(ControlId::kLabel5), 13, kPageDesignWidth - 128},
      // Only a control whose rows meet the caption's stops it.
      {beside_credit(100, 280), 13, 20},
      {beside_credit(100, 262), 13, 20},
      {beside_credit(100, 259), 13, kPageDesignWidth - 100},
      {beside_credit(100, 285), 13, kPageDesignWidth - 100},
      {beside_credit(100, 250), 30, 20},
      // A control to the left does not.
      {beside_credit(150, 272), 13, kPageDesignWidth - 150},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(CaptionRoom(test.label, test.caption_height), test.room)
        << test.label.name << " at " << test.label.place.x << "," << test.label.place.y << " "
        << test.caption_height << " high";
  }
}

TEST(ProgramTitle, IsTheFileNameBeforeItsFirstDotWithTheRestInLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Programs\\VELMORA.EXE", "Velmora"},    {"C:/Programs/Velmora.exe", "Velmora"},
      {"/usr/local/bin/velmora", "velmora"},       {"/opt/v1.2/vELMORA.test.exe", "velmora"},
      {"/opt/tools/Velmora_Test", "Velmora_test"}, {"Velmora", "Velmora"},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(ProgramTitle(path), title) << path;
}

TEST(WorkFolderOf, IsTheChosenFolderWithASeparatorElseTheExecutables) {
  const std::string executable = std::string("/opt/velmora") + kPathSeparator;
  EXPECT_EQ(WorkFolderOf(nullptr, executable), executable);
  EXPECT_EQ(WorkFolderOf("", executable), executable);
  EXPECT_EQ(WorkFolderOf("/tmp/demo", executable), std::string("/tmp/demo") + kPathSeparator);
  const std::string ended = std::string("/tmp/demo") + kPathSeparator;
  EXPECT_EQ(WorkFolderOf(ended.c_str(), executable), ended);
}

TEST_F(FormTest, SetDataShowsTheBytesSentOfTheFilesSize) {
  work.Write("MYLIB/CUSTOMERS.DATA", "R1\r\nR2\r\n");
  view.fields["EdtLibSData"] = "MYLIB";
  view.fields["EdtFileSData"] = "CUSTOMERS";
  form.Button5Click();

  ASSERT_TRUE(view.errors.empty()) << view.errors.front();
  ASSERT_FALSE(view.bars.empty());
  EXPECT_EQ(view.bars.front(), (ProgressBar{0, 8, "0 byte di 8 byte"}));
  for (const ProgressBar& bar : view.bars) EXPECT_EQ(bar.total, 8u);
  EXPECT_EQ(view.statuses.back(), "SetData: 2 righe in MYLIB/CUSTOMERS.CUSTOMERS");
  EXPECT_EQ(view.busy_changes, (std::vector<bool>{true, false}));
}

TEST_F(FormTest, WarningsAreListedInABoxAndCountedInTheStatus) {
  work.Write("src/LONG.RPGLE", std::string(101, 'L') + "\r\n");
  work.Write("src/OK.RPGLE", "OK\r\n");
  view.fields["edtLibDest"] = "DEVLIB";
  view.fields["EdtFileDest"] = "QRPGLESRC";
  form.AddFiles({work.Path() + "src/LONG.RPGLE", work.Path() + "src/OK.RPGLE"});
  form.Button2Click();

  EXPECT_TRUE(view.errors.empty()) << view.errors.front();
  EXPECT_EQ(view.warning_boxes,
            (std::vector<std::vector<std::string>>{
                {"LONG.RPGLE: 1 riga oltre i 100 caratteri, troncata dall'host"}}));
  EXPECT_EQ(view.statuses.back(), "1 avviso \xC2\xB7 2 membri in DEVLIB/QRPGLESRC");
  // Done of the total, as each file starts.
  EXPECT_EQ(view.bars, (std::vector<ProgressBar>{{0, 2, "1/2"}, {1, 2, "2/2"}}));
  EXPECT_FALSE(view.folder_link);
}

TEST(StatusText, WordsTheStepsThatAreNotTransfers) {
  EXPECT_EQ(StatusText({ProgressStep::kConnecting, "as400:2121"}), "Connessione a as400:2121...");
  EXPECT_EQ(StatusText({ProgressStep::kWritten, "/w/A.DATA"}), "Scritto /w/A.DATA");
  EXPECT_EQ(StatusText({ProgressStep::kSubstituted, "ORD001", 0, 1}),
            "ORD001: 1 riga con caratteri che il CCSID scelto non contiene (0x1A al loro posto)");
  EXPECT_EQ(StatusText({ProgressStep::kSubstituted, "L/F.F", 0, 3}),
            "L/F.F: 3 righe con caratteri che il CCSID scelto non contiene (0x1A al loro posto)");
  EXPECT_EQ(StatusText({ProgressStep::kNotUtf8, "A.RPGLE", 0, 7}),
            "A.RPGLE: testo non UTF-8 alla riga 7 (la prima), l'host mette 0x1A per i caratteri "
            "che non legge");
  EXPECT_EQ(StatusText({ProgressStep::kSourceDatesUnavailable, "CPD0030: RUNSQL\x1b[2J"}),
            "Date sorgente non lette, membri salvati senza: CPD0030: RUNSQL\\x1b[2J");
  EXPECT_EQ(StatusText({ProgressStep::kCompanionDamaged, "A.RPGLE", 0, 0}),
            "A.RPGLE: date sorgente illeggibili, righe datate oggi");
  EXPECT_EQ(StatusText({ProgressStep::kCompanionDamaged, "A.RPGLE", 0, 1}),
            "A.RPGLE: 1 riga delle date sorgente illeggibile, datata oggi");
  EXPECT_EQ(StatusText({ProgressStep::kCompanionDamaged, "A.RPGLE", 0, 4}),
            "A.RPGLE: 4 righe delle date sorgente illeggibili, datate oggi");
  EXPECT_EQ(StatusText({.step = ProgressStep::kDescriptionNotSent,
                        .subject = "A.TEXT",
                        .file = "A.RPGLE",
                        .other = "A"}),
            "A.TEXT non inviato: accanto a A.RPGLE e' la descrizione del membro A, non un "
            "sorgente");
  EXPECT_EQ(
      StatusText({.step = ProgressStep::kDescriptionEditKept, .subject = "A", .file = "A.TEXT"}),
      "Descrizione di A non scritta: il file locale A.TEXT e' modificato in locale");
  EXPECT_EQ(
      StatusText({.step = ProgressStep::kDescriptionFileKept, .subject = "A", .file = "A.TEXT"}),
      "Descrizione di A non scritta: il file locale A.TEXT, senza registro, e' diverso "
      "dalla descrizione dell'host");
  EXPECT_EQ(StatusText({ProgressStep::kRenumbered, "A.RPGLE"}),
            "A.RPGLE: nessun posto tra i numeri di sequenza, membro rinumerato da 1.00 con le sue "
            "date");
}

// While a transfer runs the status line leads with the count, which is what
// shows of it beside the progress bar, and the bar says the same.
struct ProgressCase {
  Progress progress;
  std::uint64_t total;
  std::chrono::milliseconds elapsed;
  const char* count;
  const char* status;
};

TEST(StatusText, LeadsWithTheCountOfEachTransferStep) {
  using std::chrono::milliseconds;
  const ProgressCase cases[] = {
      // A member of Get Files, a file of Put Files: the one under way of the list.
      {{ProgressStep::kReceiving, "ORD001", 12, 40, 5000},
       0,
       milliseconds(10),
       "12/40",
       "12/40 ORD001"},
      {{ProgressStep::kSending, "X.RPGLE", 1, 1}, 0, {}, "1/1", "1/1 X.RPGLE"},
      // GetData: the host does not tell the size.
      {{ProgressStep::kReceiving, "L/F.F"}, 0, {}, "0 byte", "0 byte L/F.F"},
      {{ProgressStep::kReceiving, "L/F.F", 0, 0, 40'600'000},
       0,
       milliseconds(1000),
       "40,6 MB, 40,6 MB/s",
       "40,6 MB, 40,6 MB/s L/F.F"},
      // SetData: of the local file's size.
      {{ProgressStep::kSending, "L/F.F", 0, 0, 40'600'000},
       246'000'000,
       milliseconds(2000),
       "40,6 MB di 246,0 MB, 20,3 MB/s",
       "40,6 MB di 246,0 MB, 20,3 MB/s L/F.F"},
      // No rate before a millisecond has passed.
      {{ProgressStep::kSending, "L/F.F", 0, 0, 850},
       12'400,
       milliseconds(0),
       "850 byte di 12,4 KB",
       "850 byte di 12,4 KB L/F.F"},
  };
  for (const ProgressCase& step : cases) {
    SCOPED_TRACE(step.status);
    EXPECT_EQ(ProgressCount(step.progress, step.total, step.elapsed), step.count);
    EXPECT_EQ(BusyStatus(step.progress, step.total, step.elapsed), step.status);
  }
  EXPECT_EQ(TransferRate(3'100'000, milliseconds(1000)), "3,1 MB/s");
  EXPECT_EQ(TransferRate(850, milliseconds(2000)), "425 byte/s");
  EXPECT_EQ(TransferRate(850, milliseconds(0)), "");
  EXPECT_EQ(ItalianByteCount(2'100'000'000), "2,1 GB");
}

// Once a run ends, the status line leads with the warnings when there are
// any, in the operation's place; the log and the tip keep it whole.
TEST(StatusText, SummariesLeadWithWhatMatters) {
  const RunSummary failed{"Get Files", GetFilesFailedOutcome(3, 4, "NOSUCH"), 2};
  EXPECT_EQ(StatusLine(failed), "2 avvisi \xC2\xB7 3 di 4 membri scritti, fermato a NOSUCH");
  EXPECT_EQ(WholeSummary(failed),
            "Get Files: 2 avvisi \xC2\xB7 3 di 4 membri scritti, fermato a NOSUCH");
  const RunSummary done{"Get Files", MembersOutcome(1, "L/F"), 0};
  EXPECT_EQ(StatusLine(done), "Get Files: 1 membro in L/F");
  EXPECT_EQ(WholeSummary(done), StatusLine(done));
  EXPECT_EQ(StatusLine({"Put Files", MembersOutcome(1, "L/F"), 1}),
            "1 avviso \xC2\xB7 1 membro in L/F");
  EXPECT_EQ(LinesOutcome(0, "L/F.DATA"), "0 righe in L/F.DATA");
  EXPECT_EQ(CancelledMembersOutcome(2, 4), "annullato dopo 2 di 4 membri");
  EXPECT_EQ(CancelledMembersOutcome(0, 1), "annullato dopo 0 di 1 membro");
  EXPECT_EQ(CancelledFilesOutcome(2, 5), "annullato dopo 2 di 5 file");
  EXPECT_EQ(GetFilesFailedOutcome(0, 1, "ORD001"), "0 di 1 membro scritto, fermato a ORD001");
  EXPECT_EQ(PutFilesFailedOutcome(2, 5, "X.RPGLE"), "2 di 5 file inviati, fermato a X.RPGLE");
  EXPECT_EQ(SentWholeOutcome(4, "L/F.F"),
            "4 righe in L/F.F, inviate per intero: l'annullamento e' giunto durante l'invio");
  EXPECT_EQ(ChooserSubtitle("L/F", 1), "L/F \xE2\x80\x94 1 membro");
}

// The Get Files tab's source file on the substitute host, with the last
// change of each member.
class ElencaTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    view.fields["EdtLib"] = "DEVLIB";
    view.fields["EdtFile"] = "QRPGLESRC";
    WriteFileBytes(host.Root() + "DEVLIB/QRPGLESRC/file.json",
                   R"({"type": "*SRC", "rcdlen": 112, "members": {)"
                   R"("ORD001": {"srctype": "RPGLE", "text": "Order entry",)"
                   R"( "changed": "2026-03-14T09:12:00"},)"
                   R"("NOTES": {"srctype": "", "text": "Saldo\tclienti",)"
                   R"( "changed": "1999-12-31T23:59:00"},)"
                   R"("CUSTBAL": {"srctype": "SQLRPGLE", "text": "",)"
                   R"( "changed": "2024-02-29T10:00:00"}}})");
    WriteFileBytes(host.Root() + "DEVLIB/QRPGLESRC/ORD001.MBR", "A\nB\n");
    WriteFileBytes(host.Root() + "DEVLIB/QRPGLESRC/NOTES.MBR", "x\n\n\n");
    WriteFileBytes(host.Root() + "DEVLIB/QRPGLESRC/CUSTBAL.MBR", "1\n2\n3\n4\n");
  }
};

// The chooser opens after the busy state with the report's members, control
// characters made visible; the names chosen join the list after its lines,
// without those it already holds; no member is fetched.
TEST_F(ElencaTest, OffersTheReportsMembersAndAddsTheNewNamesChosen) {
  view.fields["edtMemberList"] = "ord001\n";
  view.members_chosen = {"NOTES", "ORD001", "CUSTBAL"};
  form.BtnElencaClick();

  ASSERT_TRUE(view.errors.empty()) << view.errors.front();
  ASSERT_EQ(view.offered.size(), 1u);
  // Nothing fetched yet: every member is on the host only.
  EXPECT_EQ(view.offered[0],
            (std::vector<MemberRow>{
                {"solo sull'host", "CUSTBAL", "SQLRPGLE", "4", "2024-02-29", ""},
                {"solo sull'host", "NOTES", "", "3", "1999-12-31", "Saldo\\x09clienti"},
                {"solo sull'host", "ORD001", "RPGLE", "2", "2026-03-14", "Order entry"},
            }));
  EXPECT_FALSE(view.busy_when_choosing);
  EXPECT_EQ(view.busy_changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(view.fields["edtMemberList"], "ord001\nNOTES\nCUSTBAL");
  EXPECT_EQ(view.statuses.front(), "Connessione a " + host.Address() + "...");
  EXPECT_EQ(view.statuses.back(), "Elenca: 3 membri in DEVLIB/QRPGLESRC");
  for (const std::string& line : host.TranscriptLines()) {
    if (line.starts_with("RETR ")) {
      EXPECT_EQ(line, "RETR QTEMP/FILE1.FILE1");
    }
  }

  // Annulla: nothing added.
  view.members_chosen.clear();
  form.BtnElencaClick();
  EXPECT_EQ(view.offered.size(), 2u);
  EXPECT_EQ(view.fields["edtMemberList"], "ord001\nNOTES\nCUSTBAL");
}

// Each member's state from the member folder's record and local files: one
// as fetched, one changed on the host since, one edited locally (a member
// without type, whose file has no extension); a damaged record is warned of
// and every local file is then sconosciuto.
TEST_F(ElencaTest, EachMemberInItsState) {
  const std::string folder = work.Path() + "DEVLIB" + kPathSeparator + "QRPGLESRC" + kPathSeparator;
  WriteFileBytes(folder + "ORD001.RPGLE", "A\r\nB\r\n");
  WriteFileBytes(folder + "CUSTBAL.SQLRPGLE", "1\r\n2\r\n3\r\n4\r\n");
  WriteFileBytes(folder + "NOTES", "x\r\nedited\r\n\r\n");
  SaveRecord(
      folder,
      {"DEVLIB/QRPGLESRC",
       {{"CUSTBAL", "CUSTBAL.SQLRPGLE", "2024-02-28 10:00:00", "4",
         Sha256Hex("1\r\n2\r\n3\r\n4\r\n"), 12},
        {"NOTES", "NOTES", "1999-12-31 23:59:00", "3", Sha256Hex("x\r\n\r\n\r\n"), 7},
        {"ORD001", "ORD001.RPGLE", "2026-03-14 09:12:00", "2", Sha256Hex("A\r\nB\r\n"), 6}}});
  form.BtnElencaClick();
  ASSERT_TRUE(view.errors.empty()) << view.errors.front();
  ASSERT_EQ(view.offered.size(), 1u);
  std::vector<std::string> states;
  for (const MemberRow& row : view.offered[0]) states.push_back(row.name + " " + row.state);
  EXPECT_EQ(states, (std::vector<std::string>{"CUSTBAL modificato sull'host",
                                              "NOTES modificato in locale", "ORD001 uguale"}));

  WriteFileBytes(folder + ".velmora/record", "not a record\n");
  form.BtnElencaClick();
  ASSERT_EQ(view.offered.size(), 2u);
  for (const MemberRow& row : view.offered[1]) EXPECT_EQ(row.state, "sconosciuto") << row.name;
  EXPECT_EQ(view.statuses.back(), "1 avviso \u00b7 3 membri in DEVLIB/QRPGLESRC");
  const std::string warning = "Registro " + RecordPath(folder) +
                              " danneggiato o non di Velmora: ignorato, i file locali sono in "
                              "stato sconosciuto";
  EXPECT_TRUE(std::any_of(view.log.begin(), view.log.end(),
                          [&](const std::string& line) { return line.ends_with(warning); }));
}

TEST_F(ElencaTest, WithoutAReportTheHostsWordsAreShownAndNoChooserOpens) {
  view.fields["EdtFile"] = "NOSUCH";
  form.BtnElencaClick();

  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_TRUE(view.errors[0].starts_with("Member descriptions not available: ")) << view.errors[0];
  EXPECT_EQ(view.statuses.back(), "Elenca: non riuscito");
  EXPECT_TRUE(view.offered.empty());
  EXPECT_EQ(view.fields["edtMemberList"], "");
}

TEST(WithMembersAdded, AppendsTheNewNamesAfterTheListsLines) {
  struct Case {
    const char* list;
    std::vector<std::string> names;
    const char* added;
  };
  const Case cases[] = {
      {"", {"ORD001", "CUSTBAL"}, "ORD001\nCUSTBAL"},
      {"ORD001\n", {"CUSTBAL"}, "ORD001\nCUSTBAL"},
      {"ORD001", {"CUSTBAL"}, "ORD001\nCUSTBAL"},
      {"A\n\nB", {"C"}, "A\n\nB\nC"},
      // As the host compares names: letter case and blanks around them ignored.
      {"  ord001 \nNOTES\n", {"ORD001", "notes", "CUSTBAL"}, "  ord001 \nNOTES\nCUSTBAL"},
      {"A", {"B", "b", " B"}, "A\nB"},
      {"A\n", {}, "A\n"},
      {"A", {"", "  "}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(WithMembersAdded(c.list, c.names), c.added);
  }
}

// The rows of the chooser tests: two record counts alike, one missing, one
// name in small letters.
std::vector<MemberRow> ChooserRows() {
  return {
      {"uguale", "ORD001", "RPGLE", "12", "2026-03-14", "Order entry"},
      {"modificato sull'host", "custbal", "SQLRPGLE", "9", "2024-02-29", "Saldo clienti"},
      {"solo sull'host", "NOTES", "", "", "", "Appunti"},
      {"modificato in locale", "DATEUTIL", "RPGLE", "100", "2039-01-01", ""},
      {"sconosciuto", "ORD002", "RPGLE", "12", "2026-03-15", "Order list"},
  };
}

TEST(MemberChooser, TheFilterLooksAtStateNameAndDescriptionIgnoringCase) {
  struct Case {
    const char* filter;
    std::vector<std::size_t> shown;
  };
  const Case cases[] = {
      {"", {0, 1, 2, 3, 4}}, {"ord", {0, 4}},  {"ENTRY", {0}},     {"CUST", {1}},
      {"i", {1, 2, 3, 4}},   {"RPGLE", {}},    {"zzz", {}},        {"modificato", {1, 3}},
      {"SOLO", {2}},         {"host", {1, 2}}, {"in locale", {3}}, {"2026", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    MemberChooser chooser(ChooserRows());
    chooser.SetFilter(c.filter);
    EXPECT_EQ(chooser.Shown(), c.shown);
  }
}

TEST(MemberChooser, SortsByTheColumnClickedAndBackwardsOnASecondClick) {
  struct Case {
    std::vector<std::size_t> clicks;
    std::vector<std::size_t> shown;
  };
  const Case cases[] = {
      {{}, {0, 1, 2, 3, 4}},
      // Records as numbers, equal counts in report order, none last.
      {{3}, {1, 0, 4, 3, 2}},
      {{3, 3}, {3, 0, 4, 1, 2}},
      {{3, 3, 3}, {1, 0, 4, 3, 2}},
      // Names as text, letter case ignored.
      {{1}, {1, 3, 2, 0, 4}},
      {{1, 1}, {4, 0, 2, 3, 1}},
      // Another column starts ascending.
      {{1, 4}, {2, 1, 0, 4, 3}},
      {{2}, {2, 0, 3, 4, 1}},
      {{5, 5}, {1, 4, 0, 2, 3}},
      // The states as text.
      {{0}, {3, 1, 4, 2, 0}},
      {{0, 0}, {0, 2, 4, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.clicks));
    MemberChooser chooser(ChooserRows());
    for (const std::size_t column : c.clicks) chooser.SortBy(column);
    EXPECT_EQ(chooser.Shown(), c.shown);
  }
}

TEST(MemberChooser, RecordCountsCompareAsNumbersOfAnyLength) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"9", "10", -1}, {"0010", "9", 1},
      {"007", "7", 0}, {"99999999999999999999", "100000000000000000000", -1},
      {"", "0", 1},    {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    const int order =
        CompareCells({"", "A", "", c.a, "", ""}, {"", "B", "", c.b, "", ""}, kRecordsColumn);
    EXPECT_EQ((order > 0) - (order < 0), c.sign);
  }
}

TEST(MemberChooser, GivesTheSelectedRowsShownInTheOrderShown) {
  MemberChooser chooser(ChooserRows());
  chooser.SetFilter("ord");
  chooser.SortBy(4);
  chooser.SortBy(4);
  // custbal is selected but filtered out.
  EXPECT_EQ(chooser.ChosenNames({0, 1, 4}), (std::vector<std::string>{"ORD002", "ORD001"}));
  EXPECT_EQ(chooser.ChosenNames({}), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora

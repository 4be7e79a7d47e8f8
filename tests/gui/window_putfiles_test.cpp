// Put Files through the window against the substitute host: the file chooser
// driven as a user drives it (its filter, several picks, cancel, a choice too
// large), the list it fills, the sending with the host's transcript, the
// status line and the error box, and the events handled between files.
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/qt/controls.h"
#include "app/qt/source_file_chooser.h"
#include "app/qt/unit1.h"
#include "host/as400_connection.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/report_read_again.h"
#include "tests/support/temp_dir.h"
#include "text/local_file.h"

namespace velmora {
namespace {

using testing::BeforeReportReadAgain;
using testing::HostSim;
using testing::RecordingDesktop;
using testing::StatusRecorder;
using testing::TempDir;
using Strings = std::vector<std::string>;
using Async = QWindowSystemInterface::AsynchronousDelivery;

QListView* FileList(QFileDialog& dialog) {
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  EXPECT_NE(view, nullptr);
  return view;
}

// The names the dialog's file list shows in its current folder, once it
// shows count of them (the folder is read in the background; bounded wait).
std::set<std::string> ListedNames(QFileDialog& dialog, int count) {
  QListView* view = FileList(dialog);
  if (view == nullptr) return {};
  auto rows = [view] { return view->model()->rowCount(view->rootIndex()); };
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows() >= count; }, 10000));
  std::set<std::string> names;
  for (int row = 0; row < rows(); ++row) {
    names.insert(view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
  }
  return names;
}

class WindowPutFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.edtSistema->setText(QString::fromStdString(host.Address()));
    form.edtUtente->setText("TESTER");
    form.edtPassword->setText("SECRET");
    form.edtLibDest->setText("NEWLIB");
    form.EdtFileDest->setText("QRPGLESRC");
  }

  QString Local(const std::string& name) const {
    return QDir::toNativeSeparators(QString::fromStdString(local.Path() + name));
  }

  // Clicks "Carica Files"; once the chooser is open, look runs on it, then
  // the user goes to folder, types the names and presses Enter, or cancels
  // when names is empty.
  void Pick(const std::string& folder, const Strings& names,
            const std::function<void(QFileDialog&)>& look = {}) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
      QFileDialog& dialog = *form.OpenDialog1;
      opened = dialog.isVisible();
      if (look) look(dialog);
      if (!dialog.isVisible()) return;
      if (names.empty()) {
        dialog.reject();
        return;
      }
      dialog.setDirectory(QString::fromStdString(local.Path() + folder));
      QString typed;
      for (const std::string& name : names) typed += "\"" + QString::fromStdString(name) + "\" ";
      auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(names.size() == 1 ? QString::fromStdString(names.front()) : typed);
      QTest::keyClick(edit, Qt::Key_Return);
      if (dialog.isVisible()) dialog.reject();  // not accepted: the test fails below
    });
    form.Button4->click();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(form.OpenDialog1->isVisible());
  }

  // Clicks "Carica Files", goes to folder, selects all of its count files in
  // the list and clicks the dialog's open button.
  void PickAll(const std::string& folder, int count) {
    Pick(folder, {}, [&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(local.Path() + folder));
      ASSERT_EQ(ListedNames(dialog, count).size(), static_cast<std::size_t>(count));
      QTest::keyClick(FileList(dialog), Qt::Key_A, Qt::ControlModifier);
      auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      ASSERT_NE(buttons, nullptr);
      buttons->button(QDialogButtonBox::Open)->click();
    });
  }

  // The commands the host received after the login, PORT lines left out.
  Strings Sent() const {
    Strings lines = host.TranscriptLines();
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(4, lines.size()));
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("PORT "); });
    return lines;
  }

  // The host's file.json of NEWLIB/QRPGLESRC without the blanks between tokens.
  std::string FileDescription() const {
    std::string compact;
    bool in_string = false;
    char previous = 0;
    for (char c : testing::ReadFileBytes(host.Root() + "NEWLIB/QRPGLESRC/file.json")) {
      if (c == '"' && previous != '\\') in_string = !in_string;
      if (in_string || !std::isspace(static_cast<unsigned char>(c))) compact += c;
      previous = c;
    }
    return compact;
  }

  HostSim host;
  TempDir local;
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
  StatusRecorder status{form.StatusLine};
};

TEST_F(WindowPutFilesTest, ChooserShowsSourceFilesWhateverTheLetterCase) {
  for (const char* name : {"qrpglesrc/ord001.rpgle", "qrpglesrc/ORD002.RPGLE",
                           "qrpglesrc/Cust.Clle", "qrpglesrc/PROMPT.PNLGRP",
                           "qrpglesrc/ORD001.TEXT", "qrpglesrc/notes.txt", "qrpglesrc/README"}) {
    local.Write(name, "X\r\n");
  }
  local.Write("qrpglesrc/old/ORD000.RPGLE", "X\r\n");
  std::set<std::string> listed;
  Pick("qrpglesrc", {}, [&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(local.Path() + "qrpglesrc"));
    listed = ListedNames(dialog, 5);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.nameFilters(),
              QStringList{"File Sorgente (*.CLP *.CLLE *.PF *.RPGLE *.CL *.LF *.RPG *.CMD "
                          "*.PNLGRP *.REXX *.SQLRPGLE *.SQLRPG *.BND *.DSPF *.PRTF)"});
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), "File Sorgente");
  });
  EXPECT_EQ(listed, (std::set<std::string>{"old", "ord001.rpgle", "ORD002.RPGLE", "Cust.Clle",
                                           "PROMPT.PNLGRP"}));
  EXPECT_TRUE(form.edtFilesDest->toPlainText().isEmpty());
}

TEST_F(WindowPutFilesTest, TwoPicksFromTwoFoldersEachFindTheirOwnText) {
  local.Write("a/ORD001.RPGLE", "     H DFTACTGRP(*NO)\r\n");
  local.Write("a/ORD001.TEXT", "From folder a\r\n");
  local.Write("b/CUSTBAL.SQLRPGLE", "     C/EXEC SQL\r\n");
  local.Write("b/CUSTBAL.TEXT", "Customer's balance, folder b\r\n");
  local.Write("b/ORD002.RPGLE", "     C   RETURN\r\n");
  local.Write("b/ORD002.TEXT", "");
  form.edtFilesDest->setPlainText(Local("a/ORD001.RPGLE"));  // a line already there stays first
  Pick("a", {"ORD001.RPGLE"});
  Pick("b", {"CUSTBAL.SQLRPGLE", "ORD002.RPGLE"});
  EXPECT_EQ(form.edtFilesDest->toPlainText(),
            QStringList({Local("a/ORD001.RPGLE"), Local("a/ORD001.RPGLE"),
                         Local("b/CUSTBAL.SQLRPGLE"), Local("b/ORD002.RPGLE")})
                .join('\n'));

  form.edtFilesDest->setPlainText(
      QStringList({Local("a/ORD001.RPGLE"), Local("b/CUSTBAL.SQLRPGLE"), Local("b/ORD002.RPGLE")})
          .join('\n'));
  form.Button2->click();

  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('\n').toStdString();
  const Strings sent = Sent();
  for (const char* command :
       {"RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(ORD001) SRCTYPE(RPGLE) TEXT('From folder a')",
        "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(CUSTBAL) SRCTYPE(SQLRPGLE) "
        "TEXT('Customer''s balance, folder b')",
        "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(ORD002) SRCTYPE(RPGLE) TEXT(' ')"}) {
    EXPECT_NE(std::find(sent.begin(), sent.end(), command), sent.end()) << command;
  }
  const std::string json = FileDescription();
  EXPECT_NE(json.find(R"("ORD001":{"srctype":"RPGLE","text":"From folder a")"), std::string::npos);
  EXPECT_NE(json.find(R"("CUSTBAL":{"srctype":"SQLRPGLE","text":"Customer's balance, folder b")"),
            std::string::npos);
  EXPECT_NE(json.find(R"("ORD002":{"srctype":"RPGLE","text":"")"), std::string::npos);
  EXPECT_TRUE(status.messages.contains("2/3 CUSTBAL.SQLRPGLE"));
  EXPECT_EQ(form.StatusLine->currentMessage(), "Put Files: 3 membri in NEWLIB/QRPGLESRC");
}

TEST_F(WindowPutFilesTest, LaterOpeningStartsOnTheFirstFileChosenAndCancelChangesNothing) {
  local.Write("a/ORD001.RPGLE", "X\r\n");
  local.Write("a/ORD003.RPGLE", "X\r\n");
  local.Write("b/ORD002.RPGLE", "X\r\n");
  Pick("a", {"ORD001.RPGLE", "ORD003.RPGLE"});
  const QString after_first_pick = form.edtFilesDest->toPlainText();

  auto starts_on_ord001 = [&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.directory().absolutePath(),
              QDir(QString::fromStdString(local.Path() + "a")).absolutePath());
    EXPECT_EQ(dialog.selectedFiles(),
              QStringList{QString::fromStdString(local.Path() + "a/ORD001.RPGLE")});
  };
  Pick("b", {}, [&](QFileDialog& dialog) {
    starts_on_ord001(dialog);
    dialog.setDirectory(QString::fromStdString(local.Path() + "b"));
  });
  EXPECT_EQ(form.edtFilesDest->toPlainText(), after_first_pick);
  Pick("b", {}, starts_on_ord001);
  EXPECT_EQ(form.edtFilesDest->toPlainText(), after_first_pick);
  EXPECT_TRUE(desktop.errors.empty());
}

// The list keeps both choices; the file goes once.
TEST_F(WindowPutFilesTest, SameFileChosenTwiceIsListedTwiceAndSentOnce) {
  local.Write("a/ORD001.RPGLE", "X\r\n");
  Pick("a", {"ORD001.RPGLE"});
  Pick("a", {"ORD001.RPGLE"});
  const QString path = QString::fromStdString(local.Path() + "a/ORD001.RPGLE");
  EXPECT_EQ(form.edtFilesDest->toPlainText(), path + "\n" + path);
  form.Button2->click();

  EXPECT_TRUE(desktop.errors.empty());
  const Strings sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "STOR NEWLIB/QRPGLESRC.ORD001"), 1);
  EXPECT_EQ(form.StatusLine->currentMessage(), "Put Files: 1 membro in NEWLIB/QRPGLESRC");
}

TEST_F(WindowPutFilesTest, LongLinesAreListedInTheWarningBoxAndTheFileIsStillSent) {
  local.Write("a/LONG.RPGLE", std::string(120, 'L') + "\r\n" + std::string(130, 'M') + "\r\n");
  local.Write("a/SHORT.RPGLE", "S\r\n");
  Pick("a", {"LONG.RPGLE", "SHORT.RPGLE"});
  form.Button2->click();

  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  const QString warning = "LONG.RPGLE: 2 righe oltre i 100 caratteri, troncate dall'host";
  EXPECT_TRUE(status.messages.contains(warning)) << status.messages.join('|').toStdString();
  // The warning outlives the steps after it: in its box, counted in the status.
  EXPECT_EQ(form.StatusLine->currentMessage(),
            QString::fromUtf8("1 avviso \u00b7 2 membri in NEWLIB/QRPGLESRC"));
  EXPECT_EQ(form.StatusLine->toolTip(), form.StatusLine->currentMessage());
  ASSERT_EQ(desktop.warnings.size(), 1u);
  EXPECT_EQ(desktop.warnings[0].caption, ProgramTitle(QCoreApplication::applicationFilePath()));
  EXPECT_EQ(desktop.warnings[0].lines, QStringList{warning});
  EXPECT_EQ(testing::ReadFileBytes(host.Root() + "NEWLIB/QRPGLESRC/LONG.MBR"),
            std::string(100, 'L') + "\n" + std::string(100, 'M') + "\n");
}

TEST_F(WindowPutFilesTest, EmptyListStillConnectsAndCreatesTheLibrary) {
  form.Button2->click();

  EXPECT_TRUE(desktop.errors.empty());
  EXPECT_EQ(testing::AfterLogin(host.TranscriptLines()), Strings{"RCMD CRTLIB LIB(NEWLIB)"});
  EXPECT_TRUE(form.AS400Connection1.Connected());
  EXPECT_EQ(form.StatusLine->currentMessage(), "Put Files: 0 membri in NEWLIB/QRPGLESRC");
}

TEST_F(WindowPutFilesTest, UnreadableFileStopsTheListWithItsMessage) {
  local.Write("a/A.RPGLE", "SENT\r\n");
  local.Write("a/B.RPGLE", "GONE\r\n");
  local.Write("a/C.RPGLE", "NOT SENT\r\n");
  Pick("a", {"A.RPGLE", "B.RPGLE", "C.RPGLE"});
  std::remove((local.Path() + "a/B.RPGLE").c_str());
  form.Button2->click();

  const std::string missing = local.Path() + "a/B.RPGLE";
  EXPECT_EQ(desktop.ErrorTexts(),
            QStringList{QString::fromStdString("Cannot open file \"" + missing + "\". " +
                                               SystemErrorText(ENOENT) + ".")});
  EXPECT_EQ(testing::ReadFileBytes(host.Root() + "NEWLIB/QRPGLESRC/A.MBR"), "SENT\n");
  // The file is read before anything is sent for it: no empty member B.
  EXPECT_EQ(BeforeReportReadAgain(Sent()).back(),
            "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) TEXT(' ')");
  EXPECT_EQ(form.StatusLine->currentMessage(), "Put Files: 1 di 3 file inviati, fermato a B.RPGLE");
}

TEST_F(WindowPutFilesTest, ChoiceTooLargeIsIgnoredWithoutAMessage) {
  // Names of 230 characters: 300 of them need more room than the chooser
  // has, 250 fit.
  for (int i = 0; i < 300; ++i) {
    const std::string name = std::string(220, 'N') + std::to_string(1000 + i) + ".RPGLE";
    local.Write("many/" + name, "X\r\n");
    if (i < 250) local.Write("fewer/" + name, "X\r\n");
  }
  PickAll("many", 300);
  EXPECT_TRUE(form.edtFilesDest->toPlainText().isEmpty());
  EXPECT_TRUE(desktop.errors.empty());
  PickAll("fewer", 250);
  EXPECT_EQ(form.edtFilesDest->toPlainText().split('\n').size(), 250);
}

TEST(SourceFileChooser, ChoiceFitsCountsTheFolderOnceAndEachName) {
  // The folder with its NUL takes 3, the name its length and a NUL, and a
  // final NUL ends the names.
  const QString folder = QStringLiteral("/f");
  const QString name(65519 - 3 - 1 - 1, QLatin1Char('N'));
  EXPECT_TRUE(ChoiceFits({folder + "/" + name}));
  EXPECT_FALSE(ChoiceFits({folder + "/" + name + "N"}));
  EXPECT_TRUE(ChoiceFits({}));
}

// The window on screen, for the events that arrive while it sends.
class WindowPutFilesEventsTest : public WindowPutFilesTest {
 protected:
  void SetUp() override {
    WindowPutFilesTest::SetUp();
    local.Write("a/A.RPGLE", "A\r\n");
    local.Write("a/B.RPGLE", "B\r\n");
    local.Write("a/C.RPGLE", "C\r\n");
    form.edtFilesDest->setPlainText(
        QStringList({Local("a/A.RPGLE"), Local("a/B.RPGLE"), Local("a/C.RPGLE")}).join('\n'));
    form.show();
    form.PgData->setCurrentWidget(form.TabSheet3);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.edtLibDest->setFocus();
  }

  // Runs act once, when the status line first shows message.
  void OnStatus(const QString& message, const std::function<void()>& act) {
    QObject::connect(form.StatusLine, &QStatusBar::messageChanged, form.StatusLine,
                     [message, act, done = false](const QString& shown) mutable {
                       if (done || shown != message) return;
                       done = true;
                       act();
                     });
  }
};

TEST_F(WindowPutFilesEventsTest, TypingDuringPutFilesChangesNoField) {
  OnStatus("1/3 A.RPGLE", [&] {
    QWindow* window = form.windowHandle();
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, Qt::Key_X,
                                                  Qt::NoModifier, "x");
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, Qt::Key_X,
                                                  Qt::NoModifier, "x");
  });
  QString at_second_file;
  OnStatus("2/3 B.RPGLE", [&] { at_second_file = form.edtLibDest->text(); });
  form.Button2Click();

  EXPECT_TRUE(desktop.errors.empty());
  EXPECT_EQ(at_second_file, "NEWLIB");
  QCoreApplication::processEvents();
  EXPECT_EQ(form.edtLibDest->text(), "NEWLIB");
  // The library was taken once, at the start.
  EXPECT_EQ(BeforeReportReadAgain(Sent()).back(),
            "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(C) SRCTYPE(RPGLE) TEXT(' ')");
}

TEST_F(WindowPutFilesEventsTest, ClosingTheWindowDuringAFileEndsTheList) {
  OnStatus("1/3 A.RPGLE",
           [&] { QWindowSystemInterface::handleCloseEvent<Async>(form.windowHandle()); });
  form.Button2Click();

  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.AS400Connection1.Connected());
  EXPECT_TRUE(desktop.errors.empty());
  EXPECT_EQ(BeforeReportReadAgain(Sent()).back(),
            "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) TEXT(' ')");
  EXPECT_TRUE(work.Exists("Velmora.ini"));
}

}  // namespace
}  // namespace velmora

// Get Files through the window's Get Files tab against the substitute host:
// the files written, the status line, a missing member in the middle of the
// list, a second run, *ALL and blank lines, an English-language host and a
// path-escaping name in the error box; and against a scripted host whose
// member report cannot be had, the warning in the status line.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/qt/controls.h"
#include "app/qt/unit1.h"
#include "host/as400_connection.h"
#include "tests/gui/gui_test_support.h"
#include "tests/source_file_seed.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "text/local_file.h"

namespace velmora {
namespace {

using testing::Crlf;
using testing::HostSim;
using testing::HostSimOptions;
using testing::RecordingDesktop;
using testing::SeedMembers;
using testing::StatusRecorder;
using testing::TempDir;
using Strings = std::vector<std::string>;

class WindowGetFilesTest : public ::testing::Test {
 protected:
  explicit WindowGetFilesTest(const std::string& language = "")
      : host(HostSimOptions{.users = {"DEVUSER:Secret1"}, .language = language}) {
    testing::SeedSourceFile(host.Root(), SeedMembers());
    form.edtSistema->setText(QString::fromStdString(host.Address()));
    form.edtUtente->setText("DEVUSER");
    form.edtPassword->setText("Secret1");
    QTest::keyClicks(form.EdtLib, "devlib");
    QTest::keyClicks(form.EdtFile, "qrpglesrc");
  }

  void Run(const QString& member_list) {
    form.edtMemberList->setPlainText(member_list);
    form.Button1Click();
  }

  // The files under work folder + DEVLIB, in name order.
  Strings LocalFiles() const {
    Strings files;
    const std::string folder = work.Path() + "DEVLIB";
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      // Velmora's own state is not the user's files.
      if (IsVelmoraWorkFile(entry.path().string())) continue;
      files.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::string Local(const std::string& name) const { return work.Read("DEVLIB/QRPGLESRC/" + name); }

  HostSim host;
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
  StatusRecorder status{form.StatusLine};
};

TEST_F(WindowGetFilesTest, WritesTheListedMembersWithTypesAndDescriptionsAsTyped) {
  Run("ord001\nCUSTBAL\n   NOTES\n");
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(LocalFiles(),
            (Strings{"QRPGLESRC", "QRPGLESRC/CUSTBAL.SQLRPGLE", "QRPGLESRC/CUSTBAL.TEXT",
                     "QRPGLESRC/NOTES", "QRPGLESRC/NOTES.TEXT", "QRPGLESRC/ord001.RPGLE",
                     "QRPGLESRC/ord001.TEXT"}));
  EXPECT_EQ(Local("ord001.RPGLE"), Crlf(SeedMembers()[0].records));
  EXPECT_EQ(Local("ord001.TEXT"), "Order entry\r\n");
  EXPECT_EQ(Local("CUSTBAL.TEXT"), "Customer's balance report\r\n");
  EXPECT_EQ(Local("NOTES.TEXT"), "Appunti di sviluppo: citt\xE0\r\n");
  const QString address = QString::fromStdString(host.Address());
  EXPECT_EQ(status.messages,
            (QStringList{"Connessione a " + address + "...",
                         "Descrizione membri di DEVLIB/QRPGLESRC...", "1/3 ord001", "2/3 CUSTBAL",
                         "3/3 NOTES", "Get Files: 3 membri in DEVLIB/QRPGLESRC"}));
  Strings dialogue = host.TranscriptLines();
  EXPECT_NE(std::find(dialogue.begin(), dialogue.end(),
                      "RCMD CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB(DEVUSER/QPRTJOB) "
                      "SPLNBR(*LAST)"),
            dialogue.end());
  EXPECT_EQ(dialogue.back(), "RETR DEVLIB/QRPGLESRC.NOTES");
}

TEST_F(WindowGetFilesTest, AMissingMemberInTheMiddleStopsAfterTheFirstAndIsShown) {
  Run("ORD001\nNOSUCH\nCUSTBAL");
  ASSERT_EQ(desktop.errors.size(), 1u);
  EXPECT_EQ(desktop.errors[0].text,
            "Specified member NOSUCH not found in file QRPGLESRC in library DEVLIB.\r\n");
  EXPECT_EQ(LocalFiles(),
            (Strings{"QRPGLESRC", "QRPGLESRC/ORD001.RPGLE", "QRPGLESRC/ORD001.TEXT"}));
  EXPECT_EQ(host.TranscriptLines().back(), "RETR DEVLIB/QRPGLESRC.NOSUCH");
  EXPECT_EQ(form.StatusLine->currentMessage(),
            "Get Files: 1 di 3 membri scritti, fermato a NOSUCH");
  EXPECT_EQ(form.StatusLine->toolTip(), form.StatusLine->currentMessage());

  // "Riprendi" in the place of "Apri cartella" fetches what is left, the
  // failed member first, once the host has it; the list stays as typed.
  ASSERT_FALSE(form.btnRiprendi->isHidden());
  EXPECT_TRUE(form.lblCartella->isHidden());
  form.edtMemberList->setPlainText("OTHER");
  testing::WriteFileBytes(host.Root() + "DEVLIB/QRPGLESRC/NOSUCH.MBR", "N1\n");
  const std::size_t before = host.TranscriptLines().size();
  desktop.errors.clear();
  QTest::mouseClick(form.btnRiprendi, Qt::LeftButton);
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  Strings retrieved;
  const Strings dialogue = host.TranscriptLines();
  for (std::size_t at = before; at < dialogue.size(); ++at) {
    if (dialogue[at].starts_with("RETR DEVLIB/")) retrieved.push_back(dialogue[at]);
  }
  EXPECT_EQ(retrieved, (Strings{"RETR DEVLIB/QRPGLESRC.NOSUCH", "RETR DEVLIB/QRPGLESRC.CUSTBAL"}));
  EXPECT_EQ(Local("NOSUCH"), "N1\r\n");
  EXPECT_EQ(form.edtMemberList->toPlainText(), "OTHER");
  EXPECT_TRUE(form.btnRiprendi->isHidden());

  // The members written are in a folder that "Apri cartella" opens.
  ASSERT_FALSE(form.lblCartella->isHidden());
  QTest::mouseClick(form.lblCartella, Qt::LeftButton);
  EXPECT_EQ(desktop.urls, std::vector<QUrl>{QUrl::fromLocalFile(
                              QString::fromStdString(work.Path() + "DEVLIB/QRPGLESRC/"))});
}

TEST_F(WindowGetFilesTest, TheProgressBarCountsTheMembersWritten) {
  QStringList values;
  QObject::connect(form.StatusLine, &QStatusBar::messageChanged, form.StatusLine,
                   [&](const QString& shown) {
                     if (shown.contains(QLatin1Char('/')) && shown.front().isDigit()) {
                       values << QString("%1/%2 %3")
                                     .arg(form.prgAvanzamento->value())
                                     .arg(form.prgAvanzamento->maximum())
                                     .arg(form.prgAvanzamento->toolTip());
                     }
                   });
  Run("ORD001\nCUSTBAL\nNOTES");
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  // In thousandths of the list, as each member starts, and in words.
  EXPECT_EQ(values, (QStringList{"0/1000 1/3", "333/1000 2/3", "666/1000 3/3"}));
  EXPECT_TRUE(form.prgAvanzamento->isHidden());
  EXPECT_TRUE(form.btnAnnulla->isHidden());
  EXPECT_FALSE(form.lblCartella->isHidden());
}

TEST_F(WindowGetFilesTest, ASecondRunOverwritesTheFirst) {
  Run("ORD001\n");
  std::vector<testing::SeedMember> members = SeedMembers();
  members[0].records = "     C                   RETURN\n";
  members[0].text = "Ordini";
  testing::SeedSourceFile(host.Root(), members);
  Run("ORD001\n");
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(Local("ORD001.RPGLE"), "     C                   RETURN\r\n");
  EXPECT_EQ(Local("ORD001.TEXT"), "Ordini\r\n");
  EXPECT_EQ(status.messages.last(), "Get Files: 1 membro in DEVLIB/QRPGLESRC");
}

TEST_F(WindowGetFilesTest, APathEscapingNameIsRefusedWithNothingWritten) {
  Run("../ESCAPE\nORD001\n");
  EXPECT_EQ(desktop.ErrorTexts(),
            QStringList{"Member name \"../ESCAPE\" refused: a local file name cannot hold a path "
                        "separator."});
  EXPECT_EQ(LocalFiles(), Strings{});
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "ESCAPE"));
  EXPECT_EQ(host.TranscriptLines().back(), "RETR QTEMP/FILE1.FILE1");
}

TEST_F(WindowGetFilesTest, AllFetchesEveryMemberAndBlankLinesAreSkipped) {
  Run("\n  *All  \n\n");
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(LocalFiles(),
            (Strings{"QRPGLESRC", "QRPGLESRC/CUSTBAL.SQLRPGLE", "QRPGLESRC/CUSTBAL.TEXT",
                     "QRPGLESRC/DATEUTIL.RPGLE", "QRPGLESRC/DATEUTIL.TEXT", "QRPGLESRC/NOTES",
                     "QRPGLESRC/NOTES.TEXT", "QRPGLESRC/ORD001.RPGLE", "QRPGLESRC/ORD001.TEXT"}));
  EXPECT_TRUE(status.messages.contains("1/4 CUSTBAL"));
  EXPECT_EQ(status.messages.last(), "Get Files: 4 membri in DEVLIB/QRPGLESRC");
}

class WindowGetFilesEnglishHostTest : public WindowGetFilesTest {
 protected:
  WindowGetFilesEnglishHostTest() : WindowGetFilesTest("en") {}
};

TEST_F(WindowGetFilesEnglishHostTest, GivesTheSameTypesAndDescriptionsAsAnItalianHost) {
  Run("ORD001\nDATEUTIL\n");
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(LocalFiles(),
            (Strings{"QRPGLESRC", "QRPGLESRC/DATEUTIL.RPGLE", "QRPGLESRC/DATEUTIL.TEXT",
                     "QRPGLESRC/ORD001.RPGLE", "QRPGLESRC/ORD001.TEXT"}));
  EXPECT_EQ(Local("ORD001.RPGLE"), Crlf(SeedMembers()[0].records));
  EXPECT_EQ(Local("DATEUTIL.TEXT"), "\r\n");
}

// A host whose report cannot be had: the members still come, and the
// status line keeps the host's reason after the summary.
TEST(WindowGetFilesReportTest, UnavailableIsSaidInTheStatusLine) {
  testing::ScriptedPeer peer([](testing::PeerSession& session) {
    session.Login();
    testing::ReportCommands(session, "DEVLIB/QRPGLESRC");
    session.ExpectType("TYPE A");
    testing::ReportUnavailable(session);
    testing::SendMember(session, "RETR DEVLIB/QRPGLESRC.ORD001", "A\r\n");
    session.WaitForClose();
  });
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
  form.edtSistema->setText(QString::fromStdString(peer.Address()));
  form.edtUtente->setText("DEVUSER");
  form.edtPassword->setText("Secret1");
  form.EdtLib->setText("DEVLIB");
  form.EdtFile->setText("QRPGLESRC");
  form.edtMemberList->setPlainText("ORD001");
  form.Button1Click();
  form.AS400Connection1.Disconnect();
  EXPECT_PEER_OK(peer);

  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(work.Read("DEVLIB/QRPGLESRC/ORD001"), "A\r\n");
  EXPECT_EQ(form.StatusLine->currentMessage(),
            QString::fromUtf8("1 avviso \u00b7 1 membro in DEVLIB/QRPGLESRC"));
  ASSERT_EQ(desktop.warnings.size(), 1u);
  EXPECT_EQ(desktop.warnings[0].lines,
            QStringList{"Descrizione membri non disponibile: "
                        "Specified member FILE1 not found in file FILE1 in library QTEMP."});
}

}  // namespace
}  // namespace velmora

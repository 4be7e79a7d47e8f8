// The window while an operation runs and the keyboard around it: input that
// arrives from the window system during a GetData is discarded, Esc cancels
// it; Tab and Enter; the required fields; the log window; the Put Files
// list's menu and dropped files.
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <functional>
#include <string>

#include "app/qt/controls.h"
#include "app/qt/log_window.h"
#include "app/qt/unit1.h"
#include "form/form_log.h"
#include "host/as400_connection.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::PeerSession;
using testing::RecordingDesktop;
using testing::ScriptedPeer;
using testing::TempDir;
using namespace std::chrono_literals;

using Async = QWindowSystemInterface::AsynchronousDelivery;

// The host of a slow GetData holds its data long enough for input to arrive
// meanwhile.
constexpr testing::SlowHost kSlowOverTheData{.before_second_record = 400ms};

// The window on screen on the GetData tab, pointed at host.
class WindowBusyTest : public ::testing::Test {
 protected:
  // Fills the connection fields and the GetData library and file, then shows the window on the
  // GetData tab. It waits until the window is active, because input posted through the window
  // system goes to the active window and the focus checks only hold there. The ASSERT leaves only
  // this helper, so each caller goes on even if the wait fails.
  void Show(const std::string& host) {
    form.edtSistema->setText(QString::fromStdString(host));
    form.edtUtente->setText("TESTER");
    form.edtPassword->setText("SECRET");
    form.EdtLibData->setText("MYLIB");
    form.EdtFileData->setText("CUSTOMERS");
    form.show();
    form.PgData->setCurrentWidget(form.TabSheet4);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // Runs act once, when the status line first shows a message starting so.
  void OnStatus(const QString& start, const std::function<void()>& act) {
    // The status line is the context object, so the connection goes away with it. The connection
    // is never removed: in a loop each call adds one more lambda, and its captured `done` flag
    // keeps each earlier one silent after its first match.
    QObject::connect(form.StatusLine, &QStatusBar::messageChanged, form.StatusLine,
                     [start, act, done = false](const QString& shown) mutable {
                       // Matches by prefix. "0 byte MYLIB/CUSTOMERS.CUSTOMERS", the first progress
                       // message of a transfer, starts with "0 byte ".
                       if (done || !shown.startsWith(start)) return;
                       done = true;
                       act();
                     });
  }

  // Posts the click as the window system would, queued for the event loop, instead of delivering
  // it at once as QTest does. That is the path the window discards while an operation runs.
  void PostClick(QWidget* widget) {
    // The form is the top-level window, so this is the widget's centre in the coordinates of the
    // window handle the events go to.
    const QPointF at = widget->mapTo(&form, widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    QWindow* window = form.windowHandle();
    QWindowSystemInterface::handleMouseEvent<Async>(window, at, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    // On release no button is held any more (Qt::NoButton); the button that changed is still the
    // left one.
    QWindowSystemInterface::handleMouseEvent<Async>(window, at, global, Qt::NoButton,
                                                    Qt::LeftButton, QEvent::MouseButtonRelease);
  }

  // Queues a press and then a release of key for the window, with no modifiers, through the same
  // asynchronous path as PostClick.
  void PostKey(Qt::Key key, const QString& text = {}) {
    QWindow* window = form.windowHandle();
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, Qt::NoModifier,
                                                  text);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, Qt::NoModifier,
                                                  text);
  }

  // Members are built in declaration order and destroyed in reverse. The temporary folder and the
  // recording desktop therefore exist before the form that takes them and outlive it.
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
};

TEST_F(WindowBusyTest, ThreeClicksOnEseguiDuringASlowGetDataGiveOneRetrieve) {
  // The scripted host holds the second record for 400 ms. This gives the posted clicks time to
  // queue while GetData is still under way.
  ScriptedPeer peer([](PeerSession& session) { testing::SlowGetData(session, kSlowOverTheData); });
  Show(peer.Address());
  // Once the transfer starts, three clicks on Esegui and one on the tab bar are queued while the
  // operation is running.
  OnStatus("0 byte ", [&] {
    for (int click = 0; click < 3; ++click) PostClick(form.Button3);
    PostClick(form.PgData->tabBar());
  });
  // Button3Click returns only after the run has ended, and the checks below rely on that.
  form.Button3Click();
  // Delivers whatever input is still queued. A click that had not been discarded would start a
  // second retrieve here, and the count below would catch it.
  QCoreApplication::processEvents();
  // Closing drops the connection, so the scripted session can end before the peer is checked.
  form.close();

  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_PEER_OK(peer);
  int retrieves = 0;
  for (const std::string& line : peer.Commands()) {
    // The bool comparison adds 0 or 1 for each command line.
    retrieves += line == "RETR MYLIB/CUSTOMERS.CUSTOMERS";
  }
  EXPECT_EQ(retrieves, 1);
  // Both records arrived whole, each ending in CR LF.
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), "R1\r\nR2\r\n");
  // The tab bar click was discarded with the others, so the GetData tab is still current.
  EXPECT_EQ(form.PgData->currentWidget(), form.TabSheet4);
}

TEST_F(WindowBusyTest, EscOrAnnullaDuringGetDataCancelsItAndLeavesTheOldFile) {
  const std::pair<const char*, std::function<void()>> cancels[] = {
      {"Esc", [&] { PostKey(Qt::Key_Escape); }},
      {"Annulla", [&] { PostClick(form.btnAnnulla); }},
  };
  // Only the first peer expects TYPE A after login; the flag is captured by value before it is
  // cleared below.
  bool first_run = true;
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    // A window that has already run a GetData is in TYPE A after its login,
    // and sends no second one.
    ScriptedPeer peer([first_run](PeerSession& session) {
      testing::SlowHost host = kSlowOverTheData;
      host.type_after_login = first_run;
      testing::SlowGetData(session, host);
    });
    first_run = false;
    // The old content is written again on every pass; a cancelled GetData must leave it untouched.
    work.Write("MYLIB/CUSTOMERS.DATA", "OLD\r\n");
    Show(peer.Address());
    bool busy = false;
    // At the first progress message the window is checked for its busy state: tabs and options
    // disabled, wait cursor, Annulla shown and usable, progress bar visible. Only then is the
    // queued cancel posted.
    OnStatus("0 byte ", [&] {
      busy = !form.PgData->isEnabled() && !form.chkPassivo->isEnabled() &&
             !form.chkTLS->isEnabled() && QApplication::overrideCursor() != nullptr &&
             QApplication::overrideCursor()->shape() == Qt::WaitCursor &&
             form.btnAnnulla->isVisible() && form.btnAnnulla->isEnabled() &&
             form.prgAvanzamento->isVisible();
      cancel();
    });
    form.Button3Click();

    EXPECT_TRUE(busy);
    EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
    EXPECT_EQ(form.StatusLine->currentMessage(), "GetData: annullato");
    EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), "OLD\r\n");
    // A cancelled GetData also closes the connection. That is why the next pass logs in again
    // without a second TYPE A.
    EXPECT_FALSE(form.AS400Connection1.Connected());
    EXPECT_TRUE(form.PgData->isEnabled());
    EXPECT_FALSE(form.btnAnnulla->isVisible());
    EXPECT_FALSE(form.prgAvanzamento->isVisible());
    // No cursor is left on the override stack once the run has ended.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form.isVisible());
    peer.Finish();
  }
}

TEST_F(WindowBusyTest, EnterOnEseguiRunsItAndABlankLibrarySendsNothing) {
  HostSim host;
  Show(host.Address());
  // A library of blanks counts as empty.
  form.EdtLibData->setText("  ");
  form.Button3->setFocus();
  QTest::keyClick(form.Button3, Qt::Key_Return);

  EXPECT_EQ(desktop.ErrorTexts(), QStringList{"Indicare Libreria nella scheda GetData."});
  // The check happens before any connection, so the host saw nothing.
  EXPECT_TRUE(host.TranscriptLines().empty());
  EXPECT_EQ(form.StatusLine->currentMessage(), "GetData: non riuscito");
  // The empty field, not Esegui, has the focus after the message.
  EXPECT_EQ(QApplication::focusWidget(), form.EdtLibData);

  // An empty Sistema, on another tab, is shown and focused the same way.
  form.EdtLibData->setText("MYLIB");
  // The missing Sistema is reported on the connection tab, which the window switches to before
  // focusing the field.
  form.edtSistema->clear();
  form.Button3->setFocus();
  QTest::keyClick(form.Button3, Qt::Key_Return);
  // Errors pile up in the recording desktop, so only the newest one is compared.
  EXPECT_EQ(desktop.ErrorTexts().last(), "Indicare Sistema nella scheda AS400.");
  EXPECT_EQ(form.PgData->currentWidget(), form.TabSheet1);
  EXPECT_EQ(QApplication::focusWidget(), form.edtSistema);
  EXPECT_TRUE(host.TranscriptLines().empty());
}

TEST_F(WindowBusyTest, TheLogWindowShowsTheDialogueWithThePasswordMasked) {
  HostSim host;
  testing::WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/file.json", R"({"rcdlen": 40})");
  testing::WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "R1\n");
  Show(host.Address());
  // The log window opens non-modal, so GetData can still be started while it is open.
  QTest::mouseClick(form.btnRegistro, Qt::LeftButton);
  ASSERT_TRUE(form.LogWindow1->isVisible());
  EXPECT_FALSE(form.LogWindow1->isModal());
  form.Button3Click();

  const QString shown = form.LogWindow1->edtLog->toPlainText();
  // Commands are logged with "> " and replies with "< ". The password argument appears only as
  // asterisks, and the written file is named with its full local path.
  EXPECT_TRUE(shown.contains("> PASS ****")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("< 250 ")) << shown.toStdString();
  EXPECT_TRUE(
      shown.contains(" Scritto " + QString::fromStdString(work.Path()) + "MYLIB/CUSTOMERS.DATA"))
      << shown.toStdString();
  EXPECT_FALSE(shown.contains("SECRET"));
  // Copy puts on the clipboard the same masked text the log window shows.
  QTest::mouseClick(form.LogWindow1->btnCopy, Qt::LeftButton);
  EXPECT_TRUE(QApplication::clipboard()->text().contains("> PASS ****"));
  EXPECT_FALSE(QApplication::clipboard()->text().contains("SECRET"));
  // The button sits at the right end of the status line.
  EXPECT_GT(form.btnRegistro->geometry().left(), form.StatusLine->width() / 2);
}

TEST(LogWindow, OpensOnItsTimesFollowsNewLinesUnlessScrolledUpAndEscClosesIt) {
  // Lines wider than the window, so that the end of the last one would
  // scroll the times out of sight.
  FormLog log;
  // 200 lines of 400 characters overflow the view both across and down.
  for (int line = 0; line < 200; ++line) {
    log.Add(std::string(400, 'W'), std::chrono::system_clock::now());
  }
  LogWindow window(log, nullptr);
  window.Open();
  // Lets the view lay itself out, so the scroll bar ranges below are real.
  QCoreApplication::processEvents();
  QPlainTextEdit* shown = window.edtLog;
  QScrollBar* down = shown->verticalScrollBar();
  EXPECT_EQ(shown->horizontalScrollBar()->value(), 0);
  // Without overflow the follow and scroll checks below would pass trivially.
  ASSERT_GT(down->maximum(), 0);
  EXPECT_EQ(down->value(), down->maximum());

  // At the bottom, a new line keeps the view at the bottom.
  window.Append("one more");
  EXPECT_EQ(down->value(), down->maximum());
  EXPECT_EQ(shown->horizontalScrollBar()->value(), 0);
  // Once the user has scrolled up, appending leaves the position alone.
  down->setValue(10);
  window.Append("and another");
  EXPECT_EQ(down->value(), 10);
  EXPECT_TRUE(shown->toPlainText().endsWith("one more\nand another"));

  // The window must be active for the Esc key to reach it.
  window.activateWindow();
  QCoreApplication::processEvents();
  QTest::keyClick(shown, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowBusyTest, TabLeavesTheMemberListWithItsTextUnchanged) {
  Show("127.0.0.1:21");
  form.PgData->setCurrentWidget(form.TabSheet2);
  // Switching to this tab focuses its first field.
  EXPECT_EQ(QApplication::focusWidget(), form.EdtLib);
  form.edtMemberList->setPlainText("ORD001");
  form.edtMemberList->setFocus();
  // Tab and Shift+Tab move focus out of the member list instead of inserting a character.
  QTest::keyClick(form.edtMemberList, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form.Button1);
  EXPECT_EQ(form.edtMemberList->toPlainText(), "ORD001");
  form.edtMemberList->setFocus();
  QTest::keyClick(form.edtMemberList, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), form.EdtFile);
  EXPECT_EQ(form.edtMemberList->toPlainText(), "ORD001");
}

TEST_F(WindowBusyTest, TheFirstFieldOfTheTabShownHasTheFocus) {
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Without any tab switch, the first focus is already on EdtLib.
  EXPECT_EQ(QApplication::focusWidget(), form.EdtLib);
  const std::vector<std::pair<QWidget*, QWidget*>> tabs = {{form.TabSheet1, form.edtSistema},
                                                           {form.TabSheet3, form.edtLibDest},
                                                           {form.TabSheet4, form.EdtLibData},
                                                           {form.TabSheet5, form.EdtLibSData}};
  for (const auto& [tab, field] : tabs) {
    form.PgData->setCurrentWidget(tab);
    EXPECT_EQ(QApplication::focusWidget(), field) << field->objectName().toStdString();
  }
}

TEST_F(WindowBusyTest, ThePutFilesListTakesDroppedFilesAndItsMenuRemovesThem) {
  work.Write("src/A.RPGLE", "A\r\n");
  work.Write("src/B.CLLE", "B\r\n");
  work.Write("src/C.PF", "C\r\n");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(work.Path() + "src/A.RPGLE")),
                QUrl::fromLocalFile(QString::fromStdString(work.Path() + "src/B.CLLE")),
                QUrl("https://velmora.invalid/X.RPGLE"),
                QUrl::fromLocalFile(QString::fromStdString(work.Path() + "src/C.PF"))});
  FileListEdit* list = form.edtFilesDest;
  // Drag events are sent straight to the viewport, where a scroll area receives them.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &drop);
  const QString src = QString::fromStdString(work.Path() + "src/");
  // Only the local files are listed, in the order dropped, joined by newlines with no trailing
  // one. The https address is skipped.
  EXPECT_EQ(list->toPlainText(), src + "A.RPGLE\n" + src + "B.CLLE\n" + src + "C.PF");

  // Typing changes nothing.
  QTest::keyClicks(list, "xyz");
  EXPECT_EQ(list->toPlainText(), src + "A.RPGLE\n" + src + "B.CLLE\n" + src + "C.PF");

  EXPECT_EQ(list->RemoveAction->text(), "Rimuovi");
  EXPECT_EQ(list->ClearAction->text(), "Svuota");
  // A selection from inside the first line to the start of the third takes
  // out the first two.
  QTextCursor cursor = list->textCursor();
  // Anchor at offset 3 in the first line, cursor at the start of the third. The selection covers
  // lines one and two and ends on the first character position of the third, which stays.
  cursor.setPosition(3);
  cursor.setPosition(list->document()->findBlockByNumber(2).position(), QTextCursor::KeepAnchor);
  list->setTextCursor(cursor);
  list->RemoveAction->trigger();
  EXPECT_EQ(list->toPlainText(), src + "C.PF");
  list->ClearAction->trigger();
  EXPECT_EQ(list->toPlainText(), "");
}

}  // namespace
}  // namespace velmora

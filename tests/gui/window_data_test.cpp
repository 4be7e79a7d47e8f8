// GetData and SetData through the window against the substitute host: the
// files written and sent, the dialogue in the host's transcript, the status
// line, the error box; and the window while it waits on a host that does
// not answer: it paints, discards input, and a close request cancels the
// operation and closes it.
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/controls.h"
#include "app/qt/unit1.h"
#include "host/as400_connection.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/full_backlog_listener.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::FullBacklogListener;
using testing::HostSim;
using testing::PlaceLine;
using testing::RecordingDesktop;
using testing::StatusRecorder;
using testing::TempDir;
using testing::WriteFileBytes;

using Async = QWindowSystemInterface::AsynchronousDelivery;

class WindowDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.edtSistema->setText(QString::fromStdString(host.Address()));
    form.edtUtente->setText("TESTER");
    form.edtPassword->setText("SECRET");
  }

  // The transcript with the PORT line's address left out.
  std::vector<std::string> Dialogue() const {
    std::vector<std::string> lines = host.TranscriptLines();
    for (std::string& line : lines) {
      if (line.starts_with("PORT 127,0,0,1,")) line = "PORT";
    }
    return lines;
  }

  // The host is declared before the form so its address is ready when SetUp fills Sistema.
  HostSim host;
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
  // Declared after the form, whose status line it connects to, so it is destroyed first. It
  // records every message from the start of the test.
  StatusRecorder status{form.StatusLine};
};

TEST_F(WindowDataTest, GetDataWritesTheMemberAsLibFileDotData) {
  WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/file.json", R"({"rcdlen": 40})");
  // Member records end in LF. Trailing blanks and an empty record are included to show how each is
  // written locally.
  WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR",
                 "000001Rossi Mario   Milano\n000002Bianchi \xC8  \n\n000004X\n");
  // Typed in lower case, the names come out upper case in the host commands and in the local file
  // name.
  QTest::keyClicks(form.EdtLibData, "mylib");
  QTest::keyClicks(form.EdtFileData, "customers");
  form.Button3Click();

  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  // LF becomes CR LF, trailing blanks are dropped, inner blanks and the empty record stay.
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"),
            "000001Rossi Mario   Milano\r\n000002Bianchi \xC8\r\n\r\n000004X\r\n");
  // A file of one character field: the transfer of old after its fields.
  EXPECT_EQ(testing::AfterLogin(Dialogue()),
            (std::vector<std::string>{"RCMD DSPFFD FILE(MYLIB/CUSTOMERS) OUTPUT(*OUTFILE) "
                                      "OUTFILE(QTEMP/VLMFFD) OUTMBR(*FIRST *REPLACE)",
                                      "TYPE A", "PORT", "RETR QTEMP/VLMFFD.VLMFFD", "PORT",
                                      "RETR MYLIB/CUSTOMERS.CUSTOMERS"}));
  const QString address = QString::fromStdString(host.Address());
  // "0 byte" is the first progress message of the member transfer; the last message counts the
  // records written.
  EXPECT_EQ(status.messages,
            (QStringList{
                "Connessione a " + address + "...", "Lettura dei campi di MYLIB/CUSTOMERS...",
                "0 byte MYLIB/CUSTOMERS.CUSTOMERS", "GetData: 4 righe in MYLIB/CUSTOMERS.DATA"}));
  // A successful GetData leaves the connection open.
  EXPECT_TRUE(form.AS400Connection1.Connected());
}

// The field description exists but the member file does not, so the retrieve fails on the host.
TEST_F(WindowDataTest, GetDataOfAMissingMemberWritesNothingAndShowsTheHostsReply) {
  WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/file.json", R"({"rcdlen": 40})");
  form.EdtLibData->setText("MYLIB");
  form.EdtFileData->setText("CUSTOMERS");
  form.Button3Click();

  ASSERT_EQ(desktop.errors.size(), 1u);
  // The host's reply ends in CR LF, so no period is added.
  EXPECT_TRUE(desktop.errors[0].text.endsWith("\r\n")) << desktop.errors[0].text.toStdString();
  EXPECT_TRUE(desktop.errors[0].text.contains("CUSTOMERS"));
  // Nothing is created locally, not even the library folder, when the member cannot be read.
  EXPECT_FALSE(work.Exists("MYLIB/CUSTOMERS.DATA"));
  EXPECT_FALSE(work.Exists("MYLIB"));
  EXPECT_EQ(form.StatusLine->currentMessage(), "GetData: non riuscito");
}

TEST_F(WindowDataTest, SetDataSendsTheLocalFileAsTheMember) {
  WriteFileBytes(host.Root() + "MYLIB/ORDERS/file.json", R"({"rcdlen": 20})");
  // The local file's CR LF line ends are sent as the LF the host member holds.
  work.Write("MYLIB/ORDERS.DATA", "A0001 12,50 \xC8\r\n");
  form.EdtLibSData->setText("MYLIB");
  form.EdtFileSData->setText("ORDERS");
  form.Button5Click();

  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(testing::ReadFileBytes(host.Root() + "MYLIB/ORDERS/ORDERS.MBR"), "A0001 12,50 \xC8\n");
  EXPECT_EQ(testing::AfterLogin(Dialogue()),
            (std::vector<std::string>{"RCMD DSPFFD FILE(MYLIB/ORDERS) OUTPUT(*OUTFILE) "
                                      "OUTFILE(QTEMP/VLMFFD) OUTMBR(*FIRST *REPLACE)",
                                      "TYPE A", "PORT", "RETR QTEMP/VLMFFD.VLMFFD", "PORT",
                                      "STOR MYLIB/ORDERS.ORDERS"}));
  // One record gives the singular "riga".
  EXPECT_EQ(status.messages.last(), "SetData: 1 riga in MYLIB/ORDERS.ORDERS");
}

TEST_F(WindowDataTest, SetDataWithoutTheLocalFileFailsBeforeLoggingOn) {
  form.EdtLibSData->setText("MYLIB");
  form.EdtFileSData->setText("NONE");
  // The local file is opened before any connection, so the transcript stays empty.
  form.Button5Click();

  EXPECT_EQ(desktop.ErrorTexts(),
            QStringList{QString::fromStdString("Cannot open file \"" + work.Path() +
                                               "MYLIB/NONE.DATA\". No such file or directory.")});
  EXPECT_TRUE(Dialogue().empty()) << ::testing::PrintToString(Dialogue());
  EXPECT_EQ(form.StatusLine->currentMessage(), "SetData: non riuscito");
}

// DEMOLIB/ORDERS holds packed, binary and date fields: as text the window
// shows why it does not move, as CSV it goes both ways unchanged.
TEST(WindowDataFormats, PackedFieldsStopTextAndGoBothWaysAsCsv) {
  // A test of its own, since it needs the demo host that already holds DEMOLIB/ORDERS.
  HostSim host(testing::HostSimOptions{.demo = true});
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
  form.edtSistema->setText(QString::fromStdString(host.Address()));
  form.edtUtente->setText("TESTER");
  form.edtPassword->setText("SECRET");
  form.EdtLibData->setText("DEMOLIB");
  form.EdtFileData->setText("ORDERS");
  const std::string member = host.Root() + "DEMOLIB/ORDERS/ORDERS.MBR";
  // The member's bytes before the round trip, to compare once it has been sent back.
  const std::string before = testing::ReadFileBytes(member);

  form.Button3Click();
  EXPECT_EQ(desktop.ErrorTexts(),
            QStringList{"DEMOLIB/ORDERS cannot be moved as text: its field ORDNO is packed "
                        "decimal, whose bytes a text transfer corrupts. The CSV format moves it "
                        "safely."});
  // The refused text transfer created no local folder.
  EXPECT_FALSE(work.Exists("DEMOLIB"));

  desktop.errors.clear();
  // Switching GetData to CSV writes ORDERS.CSV, whose first line holds the field names separated
  // by semicolons.
  form.cmbFormato->setCurrentIndex(form.cmbFormato->findText("CSV"));
  form.Button3Click();
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(form.StatusLine->currentMessage(), "GetData: 300 record in DEMOLIB/ORDERS.CSV");
  EXPECT_TRUE(work.Read("DEMOLIB/ORDERS.CSV").starts_with("ORDNO;ORDDATE;CUSTNO;"));

  form.EdtLibSData->setText("DEMOLIB");
  form.EdtFileSData->setText("ORDERS");
  // The SetData format already shows CSV, following the choice just made for GetData.
  EXPECT_EQ(form.cmbFormatoS->currentText(), "CSV");
  form.Button5Click();
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(form.StatusLine->currentMessage(), "SetData: 300 record in DEMOLIB/ORDERS.ORDERS");
  // Sending the CSV back leaves the member byte for byte as it was.
  EXPECT_EQ(testing::ReadFileBytes(member), before);
}

TEST_F(WindowDataTest, ClosingWhileConnectedClosesTheConnectionAndSavesTheSettings) {
  WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/file.json", R"({"rcdlen": 40})");
  WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "R1\n");
  form.EdtLibData->setText("MYLIB");
  form.EdtFileData->setText("CUSTOMERS");
  form.show();
  form.Button3Click();
  ASSERT_TRUE(form.AS400Connection1.Connected());

  form.close();
  EXPECT_FALSE(form.AS400Connection1.Connected());
  EXPECT_FALSE(form.isVisible());
  // Settings are written as CR LF lines under [PARAMS]. Fields never filled are saved empty. The
  // last line is the window's place, read after the close.
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=" + host.Address() +
                "\r\nUtente=TESTER\r\nLib=\r\nFile=\r\nLibDest=\r\n"
                "FileDest=\r\nFormato=Testo\r\nPassivo=0\r\nTLS=0\r\nCertificatoCA=\r\n"
                "CCSID=\r\nConnessioni=1\r\nDateSorgente=0\r\nSovrascrivi=0\r\nSoloModificati="
                "0\r\nSoloModificatiDest=0\r\nLibData=MYLIB\r\n"
                "FileData=CUSTOMERS\r\nLibSData=\r\nFileSData=\r\n" +
                PlaceLine(form));
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Returning false lets the paint go on; only paints delivered to this widget are counted.
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A member of about 60 MB: at loopback speed its transfer lasts long enough
// for a click, yet every read and write of it completes at once.
std::string LargeMember(const std::string& line_end) {
  std::string text;
  // Each record is "R", eight digits from 10000000 to 11499999, and 31 blanks: 40 characters. With
  // "\n" that is 41 bytes, so 1,500,000 records make 61.5 MB.
  for (int record = 0; record < 1'500'000; ++record) {
    text += "R" + std::to_string(10'000'000 + record) + std::string(31, ' ') + line_end;
  }
  return text;
}

// Calls drawn on a widget's first paint.
class FirstPaint final : public QObject {
 public:
  FirstPaint(QWidget* widget, std::function<void()> drawn) : drawn_(std::move(drawn)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The callback is taken out before it is called. It runs on the first paint only, even if it
    // causes another paint.
    if (event->type() == QEvent::Paint && drawn_) std::exchange(drawn_, nullptr)();
    return false;
  }

 private:
  std::function<void()> drawn_;
};

// GetData and SetData at full speed over loopback: Annulla is drawn while
// the bytes flow and a click on it, posted as the window system posts one,
// is taken: GetData stops, SetData lets the member under way go whole and
// says so, and the local file is as it was.
TEST_F(WindowDataTest, AnnullaIsDrawnAndTakesAClickDuringAFullSpeedTransfer) {
  WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/file.json", R"({"rcdlen": 40})");
  WriteFileBytes(host.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", LargeMember("\n"));
  form.EdtLibData->setText("MYLIB");
  form.EdtFileData->setText("CUSTOMERS");
  form.EdtLibSData->setText("MYLIB");
  form.EdtFileSData->setText("CUSTOMERS");
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const std::string large_local = LargeMember("\r\n");
  const std::pair<const char*, void (TForm1::*)()> runs[] = {
      {"GetData", &TForm1::Button3Click},
      {"SetData", &TForm1::Button5Click},
  };
  for (const auto& [name, run] : runs) {
    SCOPED_TRACE(name);
    // GetData must leave an old local file untouched. SetData needs the large file as its source,
    // which must also remain unchanged.
    const std::string before = std::string(name) == "GetData" ? "OLD\r\n" : large_local;
    work.Write("MYLIB/CUSTOMERS.DATA", before);
    QElapsedTimer clock;
    qint64 drawn_after = -1;
    qint64 clicked_after = -1;
    FirstPaint annulla(form.btnAnnulla, [&] { drawn_after = clock.elapsed(); });
    // Clicked once a megabyte has gone, in the middle of the transfer.
    const QMetaObject::Connection click = QObject::connect(
        form.StatusLine, &QStatusBar::messageChanged, form.StatusLine, [&](const QString& shown) {
          // Acts once, on the first progress message in megabytes, i.e. with the transfer well
          // under way. The press and release are posted to Annulla's centre like PostClick's.
          if (clicked_after >= 0 || shown.startsWith("0 byte") || !shown.contains(" MB")) return;
          clicked_after = clock.elapsed();
          const QPointF at = form.btnAnnulla->mapTo(&form, form.btnAnnulla->rect().center());
          const QPointF global = form.btnAnnulla->mapToGlobal(form.btnAnnulla->rect().center());
          QWindowSystemInterface::handleMouseEvent<Async>(form.windowHandle(), at, global,
                                                          Qt::LeftButton, Qt::LeftButton,
                                                          QEvent::MouseButtonPress);
          QWindowSystemInterface::handleMouseEvent<Async>(form.windowHandle(), at, global,
                                                          Qt::NoButton, Qt::LeftButton,
                                                          QEvent::MouseButtonRelease);
        });
    clock.start();
    (form.*run)();
    const qint64 ended_after = clock.elapsed();
    // The handler captures this pass's locals by reference, so it must not fire during the next
    // pass.
    QObject::disconnect(click);

    EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
    ASSERT_GE(drawn_after, 0);
    ASSERT_GE(clicked_after, 0);
    // EXPECT_TRUE on the comparison keeps a failure from printing two 60 MB strings.
    EXPECT_TRUE(work.Read("MYLIB/CUSTOMERS.DATA") == before);
    if (std::string(name) == "GetData") {
      EXPECT_EQ(form.StatusLine->currentMessage(), "GetData: annullato");
      EXPECT_FALSE(form.AS400Connection1.Connected());
    } else {
      // A member cut in the middle would be lost on the host: the click is
      // taken, and the member already under way goes whole.
      EXPECT_EQ(form.StatusLine->currentMessage(),
                "SetData: 1500000 righe in MYLIB/CUSTOMERS.CUSTOMERS, inviate per intero: "
                "l'annullamento e' giunto durante l'invio");
      const std::string member =
          testing::ReadFileBytes(host.Root() + "MYLIB/CUSTOMERS/CUSTOMERS.MBR");
      // Every record arrived and the last one closes the member, so the send went whole despite
      // the click.
      EXPECT_EQ(std::count(member.begin(), member.end(), '\n'), 1'500'000);
      EXPECT_TRUE(member.ends_with("R11499999\n")) << member.substr(member.size() - 60);
    }
    // Prints the measured times for reading; nothing checks them.
    std::printf(
        "%s at full speed: Annulla drawn after %lld ms, clicked after %lld ms, the run "
        "ended %lld ms after the click\n",
        name, static_cast<long long>(drawn_after), static_cast<long long>(clicked_after),
        static_cast<long long>(ended_after - clicked_after));
  }
}

// A host whose accept queue is full: the connect attempt waits until its
// 1000 ms limit runs out.
class WindowWaitingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.edtSistema->setText(QString::fromStdString(silent.Address()));
    form.edtUtente->setText("TESTER");
    form.edtPassword->setText("SECRET");
    form.EdtLibData->setText("MYLIB");
    form.EdtFileData->setText("CUSTOMERS");
    form.show();
    form.PgData->setCurrentWidget(form.TabSheet4);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Focus on the library field, so that a key that got through would land there.
    form.EdtLibData->setFocus();
  }

  // The error box's text once the limit has passed, naming the host and the port.
  QString TimedOut() const {
    // The port is the listener's own, whose accept queue is full.
    return QString::fromStdString("Connect timed out.\r\nHost 127.0.0.1, port " +
                                  std::to_string(silent.Port()) + ".");
  }

  FullBacklogListener silent;
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
};

TEST_F(WindowWaitingTest, TheWindowPaintsWhileItWaits) {
  // Counts paints of the status line from here until the error box.
  PaintCounter counter(form.StatusLine);
  int paints_while_waiting = -1;
  // Called when the box would be open, i.e. only after the whole wait.
  desktop.on_error = [&] { paints_while_waiting = counter.paints; };
  form.Button3Click();
  EXPECT_EQ(desktop.ErrorTexts(), QStringList{TimedOut()});
  EXPECT_GT(paints_while_waiting, 0);
}

TEST_F(WindowWaitingTest, TypingWhileItWaitsChangesNoField) {
  bool typed = false;
  // A zero-delay timer fires once the wait inside Button3Click runs the event loop, so the key is
  // posted during the wait.
  QTimer::singleShot(0, [&] {
    QWindow* window = form.windowHandle();
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, Qt::Key_X,
                                                  Qt::NoModifier, "x");
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, Qt::Key_X,
                                                  Qt::NoModifier, "x");
    typed = true;
  });
  QString while_waiting;
  // Read when the timeout is reported: the field still holds what SetUp put there.
  desktop.on_error = [&] { while_waiting = form.EdtLibData->text(); };
  form.Button3Click();

  ASSERT_TRUE(typed);
  EXPECT_EQ(desktop.ErrorTexts(), QStringList{TimedOut()});
  EXPECT_EQ(while_waiting, "MYLIB");
  // Runs the queue once more, to show the key was discarded and not just delayed.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.EdtLibData->text(), "MYLIB");
  EXPECT_EQ(form.PgData->currentWidget(), form.TabSheet4);
}

TEST_F(WindowWaitingTest, AClosingRequestWhileItWaitsCancelsThenClosesTheWindow) {
  bool asked = false;
  QTimer::singleShot(0, [&] {
    // A close request from the window system, posted while the connect attempt waits.
    QWindowSystemInterface::handleCloseEvent<Async>(form.windowHandle());
    asked = true;
  });
  form.Button3Click();

  ASSERT_TRUE(asked);
  // The request cancels the run instead of letting it time out, so no error box is shown.
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(form.StatusLine->currentMessage(), "GetData: annullato");
  EXPECT_FALSE(form.isVisible());
  // Cancelled, then closed, the window still saves its settings and place.
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=" + silent.Address() +
                "\r\nUtente=TESTER\r\nLib=\r\nFile=\r\nLibDest=\r\n"
                "FileDest=\r\nFormato=Testo\r\nPassivo=0\r\nTLS=0\r\nCertificatoCA=\r\n"
                "CCSID=\r\nConnessioni=1\r\nDateSorgente=0\r\nSovrascrivi=0\r\nSoloModificati="
                "0\r\nSoloModificatiDest=0\r\nLibData=MYLIB\r\n"
                "FileData=CUSTOMERS\r\nLibSData=\r\nFileSData=\r\n" +
                PlaceLine(form));
}

}  // namespace
}  // namespace velmora

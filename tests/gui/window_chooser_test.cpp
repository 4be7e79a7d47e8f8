// "Elenca" and the member chooser through the window against the substitute
// host: the chooser's columns, each member's state, its filter and header
// sort, the selection that "Aggiungi" adds to the member list without the
// names already there, "Annulla", and the required library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/qt/controls.h"
#include "app/qt/desktop.h"
#include "app/qt/member_chooser_dialog.h"
#include "app/qt/unit1.h"
#include "operations/member_record.h"
#include "tests/gui/gui_test_support.h"
#include "tests/source_file_seed.h"
#include "tests/support/host_sim.h"
#include "tests/support/temp_dir.h"
#include "text/sha256.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::RecordingDesktop;
using testing::TempDir;

// Acts inside the member chooser once it is open, from the event loop of
// its modal run; a chooser still open after act is closed with Annulla, so
// that a failing test cannot hang.
class InTheChooser {
 public:
  explicit InTheChooser(std::function<void(MemberChooserDialog&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* chooser = qobject_cast<MemberChooserDialog*>(QApplication::activeModalWidget());
      if (chooser == nullptr || !chooser->isVisible()) return;
      timer_.stop();
      opened = true;
      act_(*chooser);
      if (chooser->isVisible()) chooser->reject();
    });
    timer_.start(5);
  }

  bool opened = false;

 private:
  std::function<void(MemberChooserDialog&)> act_;
  QTimer timer_;
};

QStringList Column(const QTableView& table, int column) {
  QStringList cells;
  for (int row = 0; row < table.model()->rowCount(); ++row) {
    cells << table.model()->index(row, column).data().toString();
  }
  return cells;
}

void ClickRow(QTableView& table, int row, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
  QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers,
                    table.visualRect(table.model()->index(row, 0)).center());
}

void ClickHeader(QTableView& table, int column) {
  QHeaderView* header = table.horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

class WindowChooserTest : public ::testing::Test {
 protected:
  WindowChooserTest() : host(HostSimOptions{.users = {"DEVUSER:Secret1"}}) {
    testing::SeedSourceFile(host.Root(), testing::SeedMembers());
    form.edtSistema->setText(QString::fromStdString(host.Address()));
    form.edtUtente->setText("DEVUSER");
    form.edtPassword->setText("Secret1");
    QTest::keyClicks(form.EdtLib, "devlib");
    QTest::keyClicks(form.EdtFile, "qrpglesrc");
  }

  // Shown and active, as a user's window is, so that the focus can be seen.
  void SetUp() override {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  HostSim host;
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
};

TEST_F(WindowChooserTest, AggiungiAddsTheSelectedRowsShownThatTheListLacks) {
  form.edtMemberList->setPlainText("custbal\n");
  InTheChooser chooser([&](MemberChooserDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(),
              ProgramTitle(QCoreApplication::applicationFilePath()) +
                  QString::fromUtf8(" \u2014 DEVLIB/QRPGLESRC \u2014 4 membri"));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    QTableView& table = *dialog.grdMembri;
    QStringList captions;
    for (int column = 0; column < table.model()->columnCount(); ++column) {
      captions << table.model()->headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(captions,
              (QStringList{"Stato", "Membro", "Tipo", "Record", "Modificato", "Descrizione"}));
    // The report's order, which is the host's: by name; nothing fetched yet.
    EXPECT_EQ(Column(table, 0), QStringList(4, "solo sull'host"));
    EXPECT_EQ(Column(table, 1), (QStringList{"CUSTBAL", "DATEUTIL", "NOTES", "ORD001"}));
    EXPECT_EQ(Column(table, 2), (QStringList{"SQLRPGLE", "RPGLE", "", "RPGLE"}));
    EXPECT_EQ(Column(table, 3), (QStringList{"3", "1", "3", "2"}));
    // NOTES's description is Latin-1, which a UTF-8 locale cannot show.
    const QStringList texts = Column(table, 5);
    EXPECT_EQ((QStringList{texts[0], texts[1], texts[3]}),
              (QStringList{"Customer's balance report", "", "Order entry"}));

    // CUSTBAL and DATEUTIL selected; the filter hides DATEUTIL, whose
    // selection goes, and keeps CUSTBAL's through the sort.
    ClickRow(table, 0, Qt::NoModifier);
    ClickRow(table, 1);
    QTest::keyClicks(dialog.edtFiltro, "r");
    EXPECT_EQ(Column(table, 1), (QStringList{"CUSTBAL", "ORD001"}));
    ClickHeader(table, 1);
    ClickHeader(table, 1);
    EXPECT_EQ(Column(table, 1), (QStringList{"ORD001", "CUSTBAL"}));
    const QModelIndexList selected = table.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);
    ClickRow(table, 0);
    QTest::mouseClick(dialog.btnAggiungi, Qt::LeftButton);
  });
  QTest::mouseClick(form.btnElenca, Qt::LeftButton);

  EXPECT_TRUE(chooser.opened);
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(form.edtMemberList->toPlainText(), "custbal\nORD001");
  EXPECT_EQ(form.StatusLine->currentMessage(), "Elenca: 4 membri in DEVLIB/QRPGLESRC");
}

// Fetched, then ORD001 changed on the host, CUSTBAL edited locally, NOTES
// as fetched and DATEUTIL's file gone: the Stato column shows each, sorts by
// the state and filters on it, so that the changed members can be picked.
TEST_F(WindowChooserTest, TheStatoColumnTellsWhichSideChanged) {
  const std::string folder = work.Path() + "DEVLIB/QRPGLESRC/";
  for (const char* member : {"ORD001", "CUSTBAL", "NOTES", "DATEUTIL"}) {
    host.Touch(std::string("DEVLIB/QRPGLESRC.") + member, "2026-03-14T10:15:20");
  }
  std::vector<RecordEntry> record;
  for (const testing::SeedMember& member : testing::SeedMembers()) {
    const std::string file = member.type.empty() ? member.name : member.name + "." + member.type;
    const std::string lines = testing::Crlf(member.records);
    testing::WriteFileBytes(folder + file, lines);
    const std::string records =
        std::to_string(std::count(member.records.begin(), member.records.end(), '\n'));
    record.push_back(
        {member.name, file, "2026-03-14 10:15:20", records, Sha256Hex(lines), lines.size()});
  }
  SaveRecord(folder, {"DEVLIB/QRPGLESRC", record});
  host.Touch("DEVLIB/QRPGLESRC.ORD001", "2026-03-15T08:00:00");
  testing::WriteFileBytes(folder + "CUSTBAL.SQLRPGLE", "     C* edited\r\n");
  std::filesystem::remove(folder + "DATEUTIL.RPGLE");

  InTheChooser chooser([&](MemberChooserDialog& dialog) {
    QTableView& table = *dialog.grdMembri;
    EXPECT_EQ(Column(table, 1), (QStringList{"CUSTBAL", "DATEUTIL", "NOTES", "ORD001"}));
    EXPECT_EQ(Column(table, 0), (QStringList{"modificato in locale", "solo sull'host", "uguale",
                                             "modificato sull'host"}));
    ClickHeader(table, 0);
    EXPECT_EQ(Column(table, 1), (QStringList{"CUSTBAL", "ORD001", "DATEUTIL", "NOTES"}));
    QTest::keyClicks(dialog.edtFiltro, "host");
    EXPECT_EQ(Column(table, 1), (QStringList{"ORD001", "DATEUTIL"}));
    table.selectAll();
    QTest::mouseClick(dialog.btnAggiungi, Qt::LeftButton);
  });
  QTest::mouseClick(form.btnElenca, Qt::LeftButton);

  EXPECT_TRUE(chooser.opened);
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(form.edtMemberList->toPlainText(), "ORD001\nDATEUTIL");
}

TEST_F(WindowChooserTest, AnnullaAddsNothing) {
  form.edtMemberList->setPlainText("ORD001");
  InTheChooser chooser([&](MemberChooserDialog& dialog) {
    dialog.grdMembri->selectAll();
    EXPECT_EQ(dialog.grdMembri->selectionModel()->selectedRows().size(), 4);
    QTest::mouseClick(dialog.btnAnnulla, Qt::LeftButton);
  });
  QTest::mouseClick(form.btnElenca, Qt::LeftButton);

  EXPECT_TRUE(chooser.opened);
  EXPECT_EQ(form.edtMemberList->toPlainText(), "ORD001");
}

TEST_F(WindowChooserTest, AnEmptyLibraryIsAskedForAndNoChooserOpens) {
  form.EdtLib->clear();
  InTheChooser chooser([](MemberChooserDialog&) {});
  QTest::mouseClick(form.btnElenca, Qt::LeftButton);
  QCoreApplication::processEvents();

  EXPECT_FALSE(chooser.opened);
  EXPECT_EQ(desktop.ErrorTexts(), QStringList{"Indicare Libreria nella scheda Get Files."});
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.EdtLib));
  EXPECT_TRUE(host.TranscriptLines().empty());
}

// Every cell whole in its column, at the designed size and at a display
// scale of 2 (window_chooser_test_scaled), rows no taller than their text
// needs, a selected column's caption at its weight, and the first Down
// after the table takes the focus on the first row.
TEST(MemberChooserDialog, ColumnsHoldTheirCellsRowsAreCompactAndTheFirstDownTakesRowOne) {
  std::vector<MemberRow> rows = {
      {"modificato su entrambi", "CUSTBAL", "SQLRPGLE", "12345", "2025-02-28",
       "Customer's balance report"},
      {"uguale", "ORD001", "RPGLE", "2", "2024-11-05", "Order entry"},
      {"solo sull'host", "NOTES", "TXT", "", "", ""},
  };
  MemberChooserDialog dialog(rows, "Velmora \u2014 DEVLIB/QRPGLESRC \u2014 3 membri", nullptr);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTableView& table = *dialog.grdMembri;
  const QFontMetrics metrics(table.font());
  const QFontMetrics header_metrics(table.horizontalHeader()->font());
  for (int column = 0; column + 1 < table.model()->columnCount(); ++column) {
    const QString caption = table.model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_GT(table.columnWidth(column), header_metrics.horizontalAdvance(caption)) << column;
    for (int row = 0; row < table.model()->rowCount(); ++row) {
      const QString cell = table.model()->index(row, column).data().toString();
      EXPECT_GT(table.columnWidth(column), metrics.horizontalAdvance(cell)) << cell.toStdString();
    }
  }
  EXPECT_LE(table.rowHeight(0), metrics.height() + 6);
  EXPECT_FALSE(table.horizontalHeader()->highlightSections());

  table.setFocus();
  QTest::keyClick(&table, Qt::Key_Down);
  const QModelIndexList selected = table.selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].row(), 0);
  QTest::keyClick(&table, Qt::Key_Down);
  EXPECT_EQ(table.selectionModel()->selectedRows().value(0).row(), 1);
}

}  // namespace
}  // namespace velmora

// The settings file through the window: the first start, loading at
// creation, saving on close, and a file that cannot be written.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/qt/controls.h"
#include "app/qt/unit1.h"
#include "form/window_design.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/write_protect.h"

namespace velmora {
namespace {

using testing::PlaceLine;
using testing::RecordingDesktop;
using testing::TempDir;

const char* const kSettingsFields[] = {"edtSistema", "edtUtente",  "EdtLib",
                                       "EdtFile",    "edtLibDest", "EdtFileDest"};

QString FieldText(const TForm1& form, const char* name) {
  return form.findChild<QLineEdit*>(QLatin1String(name))->text();
}

// With no settings file in the work folder, building the window writes one with every PARAMS key
// empty except Formato, which gets Testo. The keys come in the order shown, with CRLF line ends,
// and no error is reported.
TEST(WindowSettings, FirstStartCreatesTheFileWithItsKeys) {
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  EXPECT_TRUE(desktop.errors.empty());
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=\r\nUtente=\r\nLib=\r\nFile=\r\nLibDest=\r\nFileDest=\r\n"
            "Formato=Testo\r\n");
  // The streamed name tells which of the six edits failed, since they all expect the same empty
  // text.
  for (const char* name : kSettingsFields) EXPECT_EQ(FieldText(form, name), "") << name;
}

// Loading must leave an existing complete file exactly as it was, byte for byte, and the stored
// Formato must set both format boxes.
TEST(WindowSettings, StoredValuesFillTheFieldsAndStayInTheFile) {
  TempDir work;
  work.Write("Velmora.ini",
             "[PARAMS]\r\nSistema=host1\r\nUtente=averylonguser\r\nLib=mylib\r\nFile=QRPGLESRC\r\n"
             "LibDest=NEWLIB\r\nFileDest=QCLLESRC\r\nFormato=CSV\r\n");
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  EXPECT_TRUE(desktop.errors.empty());
  EXPECT_EQ(FieldText(form, "edtSistema"), "host1");
  EXPECT_EQ(FieldText(form, "edtUtente"), "averylonguser");
  EXPECT_EQ(FieldText(form, "EdtLib"), "mylib");
  EXPECT_EQ(FieldText(form, "EdtFile"), "QRPGLESRC");
  EXPECT_EQ(FieldText(form, "edtLibDest"), "NEWLIB");
  EXPECT_EQ(FieldText(form, "EdtFileDest"), "QCLLESRC");
  EXPECT_EQ(form.cmbFormato->currentText(), "CSV");
  EXPECT_EQ(form.cmbFormatoS->currentText(), "CSV");
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=host1\r\nUtente=averylonguser\r\nLib=mylib\r\nFile=QRPGLESRC\r\n"
            "LibDest=NEWLIB\r\nFileDest=QCLLESRC\r\nFormato=CSV\r\n");
}

// The six fields, the connection boxes, the GetData and SetData fields, the
// lists and the window's place; never the password.
TEST(WindowSettings, ClosingSavesTheFieldsTheBoxesTheListsAndThePlace) {
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  form.show();
  // keyClicks types as a user would, so the capitalising edits turn letters into capitals:
  // "as1:2121" is saved as AS1:2121. edtPassword is typed too, but no key in the expected file
  // holds it.
  const std::pair<const char*, const char*> typed[] = {
      {"edtSistema", "as1:2121"}, {"edtUtente", "qpgmr"},     {"EdtLib", "mylib"},
      {"EdtFile", "qrpglesrc"},   {"edtLibDest", "newlib"},   {"EdtFileDest", "qcllesrc"},
      {"edtPassword", "Secret"},  {"EdtLibData", "datalib"},  {"EdtFileData", "customers"},
      {"EdtLibSData", "setlib"},  {"EdtFileSData", "orders"},
  };
  for (const auto& [name, text] : typed) {
    QTest::keyClicks(form.findChild<QLineEdit*>(QLatin1String(name)), text);
  }
  // Text typed into the member list is saved in its own MEMBRI section as numbered keys, here
  // 1=ORD001.
  QTest::keyClicks(form.edtMemberList, "ORD001");
  // chkTLS sits on TabSheet1, so that page is made current before the box is clicked.
  form.PgData->setCurrentWidget(form.TabSheet1);
  QTest::mouseClick(form.chkTLS, Qt::LeftButton);
  // Closing is what writes the file. The expected text has TLS=1 from the click and Connessioni=1
  // from the spin box's start value, and PlaceLine(form) comes just before the MEMBRI section.
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(desktop.errors.empty());
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nSistema=AS1:2121\r\nUtente=QPGMR\r\nLib=MYLIB\r\nFile=QRPGLESRC\r\n"
            "LibDest=NEWLIB\r\nFileDest=QCLLESRC\r\nFormato=Testo\r\nPassivo=0\r\nTLS="
            "1\r\nCertificatoCA=\r\n"
            "CCSID=\r\nConnessioni=1\r\nDateSorgente=0\r\nSovrascrivi=0\r\nSoloModificati="
            "0\r\nSoloModificatiDest=0\r\nLibData=DATALIB\r\nFileData=CUSTOMERS\r\n"
            "LibSData=SETLIB\r\nFileSData=ORDERS\r\n" +
                PlaceLine(form) + "[MEMBRI]\r\n1=ORD001\r\n");
}

// What one window saved, the next one opened on the same work folder shows,
// at the place and size the first one had when it closed.
TEST(WindowSettings, TheNextWindowShowsWhatTheLastOneSavedWhereItWas) {
  TempDir work;
  RecordingDesktop desktop;
  QRect place;
  {
    // The first window lives in its own scope, so it is destroyed before the second one reads the
    // file.
    TForm1 form(work.Path(), desktop);
    form.show();
    form.EdtLibData->setText("DATALIB");
    form.EdtFileSData->setText("ORDERS");
    form.edtMemberList->setPlainText("ORD001\nCUSTINQ");
    // A full path under the work folder goes into the read-only list, and the next window must
    // show it unchanged.
    form.edtFilesDest->setPlainText(QString::fromStdString(work.Path() + "A.RPGLE"));
    // adjusted(-30, -20, 40, 60) moves the left edge 30 left and the right edge 40 right, so the
    // width grows by 70. It moves the top 20 up and the bottom 60 down, so the height grows by 80.
    form.setGeometry(form.geometry().adjusted(-30, -20, 40, 60));
    // The frame geometry, decorations included, is taken before close, and the next window must
    // reproduce it exactly.
    place = form.frameGeometry();
    form.close();
  }
  TForm1 next(work.Path(), desktop);
  next.show();
  // On failure every reported error text is printed, joined by '|'.
  EXPECT_TRUE(desktop.errors.empty()) << desktop.ErrorTexts().join('|').toStdString();
  EXPECT_EQ(next.EdtLibData->text(), "DATALIB");
  EXPECT_EQ(next.EdtFileSData->text(), "ORDERS");
  EXPECT_EQ(next.edtMemberList->toPlainText(), "ORD001\nCUSTINQ");
  EXPECT_EQ(next.edtFilesDest->toPlainText().toStdString(), work.Path() + "A.RPGLE");
  EXPECT_EQ(next.frameGeometry(), place);
}

// A place saved on a screen that has since gone, or grown smaller, comes
// back inside the screen's available area, no smaller than designed.
TEST(WindowSettings, ASavedPlaceOutsideTheScreenComesBackInsideIt) {
  TempDir work;
  // A stored place with a negative top and a size below kWindowDesign's; the window must still end
  // up inside the available area at the designed size.
  work.Write("Velmora.ini", "[PARAMS]\r\nFinestra=3000,-900,100,80\r\n");
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  form.show();
  // Waiting for exposure lets the platform apply its placement before frameGeometry is read.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect area = form.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(form.frameGeometry()))
      << form.frameGeometry().x() << "," << form.frameGeometry().y();
  EXPECT_EQ(form.frameGeometry().size(), QSize(kWindowDesign.width, kWindowDesign.height));
}

// A bare CCSID number selects the box entry that starts with that number and carries a label, such
// as "1252 Windows". On save only the number goes back.
TEST(WindowSettings, TheCcsidAndConnectionsBoxesComeFromTheFileAndGoBackAsNumbers) {
  TempDir work;
  work.Write("Velmora.ini", "[PARAMS]\r\nCCSID=1252\r\nConnessioni=4\r\n");
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  form.show();
  EXPECT_EQ(form.edtCCSID->currentText(), "1252 Windows");
  EXPECT_EQ(form.edtConnessioni->value(), 4);

  form.PgData->setCurrentWidget(form.TabSheet1);
  // The entry is picked by its full shown text, which findText must match exactly.
  form.edtCCSID->setCurrentIndex(form.edtCCSID->findText("1208 UTF-8"));
  form.edtConnessioni->setFocus();
  // With the old value 4 selected, typing "6" replaces it, giving 6 rather than 46.
  form.edtConnessioni->selectAll();
  QTest::keyClicks(form.edtConnessioni, "6");
  form.close();
  EXPECT_TRUE(desktop.errors.empty());
  const std::string saved = work.Read("Velmora.ini");
  // Searching for the pair with CRLF on both sides proves CCSID and Connessioni are whole,
  // adjacent keys in that order.
  EXPECT_NE(saved.find("\r\nCCSID=1208\r\nConnessioni=6\r\n"), std::string::npos) << saved;
}

// One format for GetData and SetData, whichever tab it is picked on: the
// other tab's box follows, and it goes to Formato.
TEST(WindowSettings, TheFormatPickedOnOneDataTabIsTheOthersAndIsSaved) {
  TempDir work;
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  form.show();
  EXPECT_EQ(form.cmbFormato->currentText(), "Testo");
  EXPECT_EQ(form.cmbFormatoS->currentText(), "Testo");
  // Not editable, so only the listed choices can be picked.
  EXPECT_FALSE(form.cmbFormato->isEditable());
  EXPECT_EQ(form.Label15->text(), "Formato:");
  EXPECT_EQ(form.Label16->text(), "Formato:");

  form.PgData->setCurrentWidget(form.TabSheet5);
  form.cmbFormatoS->setFocus();
  // Down on the focused box moves from Testo to the next choice, CSV, and GetData's box follows.
  QTest::keyClick(form.cmbFormatoS, Qt::Key_Down);
  EXPECT_EQ(form.cmbFormatoS->currentText(), "CSV");
  EXPECT_EQ(form.cmbFormato->currentText(), "CSV");
  form.PgData->setCurrentWidget(form.TabSheet4);
  form.cmbFormato->setFocus();
  // Up goes back to Testo on both boxes. The following Down makes CSV again the last pick, made on
  // GetData's box, and that is what gets saved.
  QTest::keyClick(form.cmbFormato, Qt::Key_Up);
  EXPECT_EQ(form.cmbFormatoS->currentText(), "Testo");
  QTest::keyClick(form.cmbFormato, Qt::Key_Down);
  form.close();
  EXPECT_TRUE(desktop.errors.empty());
  const std::string saved = work.Read("Velmora.ini");
  EXPECT_NE(saved.find("\r\nFormato=CSV\r\n"), std::string::npos) << saved;
}

// Formato is matched case by case, so "csv" is refused with exactly one error naming the file, and
// both boxes show Testo.
TEST(WindowSettings, AFormatTheBoxesCannotShowIsToldAndShownAsTesto) {
  TempDir work;
  work.Write("Velmora.ini", "[PARAMS]\r\nFormato=csv\r\n");
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  EXPECT_EQ(desktop.ErrorTexts(),
            QStringList{QString::fromStdString(
                "Settings file \"" + work.Path() +
                "Velmora.ini\": Formato=csv is not allowed; Formato takes Testo or CSV. The window "
                "shows Testo.")});
  EXPECT_EQ(form.cmbFormato->currentText(), "Testo");
  EXPECT_EQ(form.cmbFormatoS->currentText(), "Testo");
  // The write at start keeps the existing Formato key first, now Testo, and appends the six
  // missing field keys after it.
  EXPECT_EQ(work.Read("Velmora.ini"),
            "[PARAMS]\r\nFormato=Testo\r\nSistema=\r\nUtente=\r\nLib=\r\n"
            "File=\r\nLibDest=\r\nFileDest=\r\n");
}

TEST(WindowSettings, TheSourceDatesBoxComesFromTheFileAndGoesBackAsItIsClicked) {
  TempDir work;
  // DateSorgente=1 checks the box at load. The click on the AS400 page clears it, and close writes
  // 0.
  work.Write("Velmora.ini", "[PARAMS]\r\nDateSorgente=1\r\n");
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  form.show();
  EXPECT_TRUE(form.chkDateSorgente->isChecked());
  EXPECT_EQ(form.chkDateSorgente->text(), "Date sorgente");
  form.PgData->setCurrentWidget(form.TabSheet1);
  QTest::mouseClick(form.chkDateSorgente, Qt::LeftButton);
  EXPECT_FALSE(form.chkDateSorgente->isChecked());
  form.close();
  EXPECT_TRUE(desktop.errors.empty());
  const std::string saved = work.Read("Velmora.ini");
  // The leading "\n" makes the match a whole key at the start of a line.
  EXPECT_NE(saved.find("\nDateSorgente=0\r\n"), std::string::npos) << saved;
}

TEST(WindowSettings, AnUnwritableFileIsReportedOnceAtStartAndAgainOnClose) {
  TempDir work;
  const std::string stored =
      "[PARAMS]\r\nSistema=host1\r\nUtente=bob\r\nLib=MYLIB\r\nPassivo=1\r\n";
  work.Write("Velmora.ini", stored);
  // Every write of Velmora.ini fails while the file stays readable.
  testing::WriteProtectedFile blocked(work.Path() + "Velmora.ini");
  // Without the protection no write can fail, so the test skips rather than run without its
  // premise.
  if (!blocked.Protected()) GTEST_SKIP() << "the file system cannot protect the file";
  RecordingDesktop desktop;
  TForm1 form(work.Path(), desktop);
  const QString message =
      QString::fromStdString("Unable to write to " + work.Path() + "Velmora.ini.");
  // Only the one message for the write at start; the read before it succeeded.
  EXPECT_EQ(desktop.ErrorTexts(), QStringList{message});
  // The file was read whole before the write that fails: every field and box
  // shows what it holds.
  EXPECT_EQ(FieldText(form, "edtSistema"), "host1");
  EXPECT_EQ(FieldText(form, "edtUtente"), "bob");
  EXPECT_EQ(FieldText(form, "EdtLib"), "MYLIB");
  // Keys absent from the file leave their edits empty.
  for (const char* name : {"EdtFile", "edtLibDest", "EdtFileDest"}) {
    EXPECT_EQ(FieldText(form, name), "") << name;
  }
  EXPECT_TRUE(form.chkPassivo->isChecked());

  form.show();
  EXPECT_TRUE(form.isVisible());
  form.close();
  // Close tries the write again and reports the same message a second time, yet the window still
  // closes.
  EXPECT_EQ(desktop.ErrorTexts(), (QStringList{message, message}));
  EXPECT_FALSE(form.isVisible());
  // Neither failed write changed the file.
  EXPECT_EQ(work.Read("Velmora.ini"), stored);
}

}  // namespace
}  // namespace velmora

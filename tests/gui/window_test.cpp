// Form1 on its own: the controls with their names, captions, places and
// properties, capitals and limits on typing and pasting, resizing, the
// credit label, the program title and the error box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <tuple>

#include "app/qt/controls.h"
#include "app/qt/desktop.h"
#include "app/qt/field_text.h"
#include "app/qt/log_window.h"
#include "app/qt/unit1.h"
#include "form/main_form.h"
#include "form/window_design.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::RecordingDesktop;
using testing::TempDir;

// Members are declared in this order, so work and desktop exist before form is built from them and
// outlive it.
class WindowTest : public ::testing::Test {
 protected:
  // A missing name records a failure but returns nullptr, so whatever the caller does next decides
  // whether the test goes on.
  template <typename T = QWidget>
  T* Find(const char* name) {
    T* found = form.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  UpperCaseEdit* Edit(const char* name) { return Find<UpperCaseEdit>(name); }
  // Shows the window on the page; only the page shown follows the window's size.
  TabPage* ShowPage(const char* name) {
    form.show();
    auto* page = Find<TabPage>(name);
    Find<QTabWidget>("PgData")->setCurrentWidget(page);
    // Processing events lets the newly current page take its size from the tab widget before
    // callers read any geometry.
    QCoreApplication::processEvents();
    return page;
  }

  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
};

// The Qt class that stands for each kind of the design's controls.
const char* ClassOf(ControlKind kind) {
  // Names carry the velmora:: qualifier because className() gives the qualified name. kComboBox
  // and kChoiceBox share QComboBox and differ only in editability, which is checked separately.
  switch (kind) {
    case ControlKind::kLabel:
      return "QLabel";
    case ControlKind::kCredit:
      return "velmora::CreditLabel";
    case ControlKind::kEdit:
      return "velmora::UpperCaseEdit";
    case ControlKind::kPassword:
      return "QLineEdit";
    case ControlKind::kList:
      return "QPlainTextEdit";
    case ControlKind::kReadOnlyList:
      return "velmora::FileListEdit";
    case ControlKind::kButton:
      return "QPushButton";
    case ControlKind::kCheckBox:
      return "QCheckBox";
    case ControlKind::kSpinBox:
      return "QSpinBox";
    case ControlKind::kComboBox:
    case ControlKind::kChoiceBox:
      return "QComboBox";
    case ControlKind::kProgressBar:
      return "velmora::CountedProgressBar";
    case ControlKind::kLink:
      return "velmora::LinkLabel";
  }
  // Only a kind outside the enumerators gets here, and an empty name matches no class, so the
  // check fails.
  return "";
}

QString Name(std::string_view text) {
  // Built from pointer and size because a string_view need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the design puts the control on a page of that size.
QRect DesignedPlace(const ControlSpec& spec, const QWidget& widget, QSize page) {
  // Only labels pass their size hint, so the design can size them to their text. Every other
  // control passes zero and keeps its designed size.
  const QSize text = qobject_cast<const QLabel*>(&widget) ? widget.sizeHint() : QSize(0, 0);
  const PixelRect place =
      PlaceOnPage(spec, page.width(), page.height(), 96, text.width(), text.height());
  return {place.x, place.y, place.width, place.height};
}

// The ten capitalising edits. edtPassword is not among them, since it keeps its case.
const char* const kEdits[] = {"edtSistema",  "edtUtente",   "EdtLib",     "EdtFile",
                              "edtLibDest",  "EdtFileDest", "EdtLibData", "EdtFileData",
                              "EdtLibSData", "EdtFileSData"};

TEST_F(WindowTest, TheWindowHasItsCaptionPlaceSizeAndTabs) {
  form.show();
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_STREQ(form.metaObject()->className(), "velmora::TForm1");
  EXPECT_EQ(form.windowTitle(), "Velmora");
  // The design's own place and size, with the form's font at 8 points.
  EXPECT_EQ(form.frameGeometry(), QRect(373, 247, 291, 385));
  EXPECT_EQ(form.font().pointSize(), 8);

  auto* pages = Find<QTabWidget>("PgData");
  EXPECT_EQ(form.centralWidget(), pages);
  const QStringList captions = {"AS400", "Get Files", "Put Files", "GetData", "SetData"};
  ASSERT_EQ(pages->count(), captions.size());
  for (int index = 0; index < pages->count(); ++index) {
    EXPECT_EQ(pages->tabText(index), captions[index]);
    // Pages are named TabSheet1 to TabSheet5 in tab order: index 0 is TabSheet1.
    EXPECT_EQ(pages->widget(index)->objectName(), QStringLiteral("TabSheet%1").arg(index + 1));
  }
  // The window opens on the second page, Get Files.
  EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet2");
  // The five captions fit side by side in the window's width.
  EXPECT_LE(pages->tabBar()->sizeHint().width(), pages->width());
}

TEST_F(WindowTest, TheWindowStartsInsideTheScreensAvailableAreaAndKeepsItsSizeAsMinimum) {
  form.show();
  QCoreApplication::processEvents();
  const QRect area = form.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(form.frameGeometry())) << area.width() << "x" << area.height();
  EXPECT_EQ(form.frameGeometry().size(), QSize(291, 385));
  // A minimum equal to the start size lets the window grow but never shrink below the design.
  EXPECT_EQ(form.minimumSize(), form.size());
  // On a screen too small for the designed place the window is moved, so its corner is checked
  // only where that place fits.
  if (area.contains(QRect(373, 247, 291, 385))) {
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(373, 247));
  }
}

// For each ControlSpec the control is found by id and checked for its name, parent page, class,
// caption, typing limit, spin range, combo choices and editability. Its geometry is then checked
// at two page sizes.
TEST_F(WindowTest, EveryControlOfTheDesignIsThereWithItsKindCaptionPlaceAndLimits) {
  for (const ControlSpec& spec : velmora::kControls) {
    SCOPED_TRACE(std::string(spec.name));
    // The page name goes through std::string because c_str needs the null that a string_view
    // lacks.
    TabPage* page = ShowPage(std::string(kPages[static_cast<std::size_t>(spec.page)].name).c_str());
    QWidget* widget = form.Control(spec.id);
    ASSERT_TRUE(page && widget);
    EXPECT_EQ(widget->objectName(), Name(spec.name));
    EXPECT_EQ(widget->parentWidget(), page);
    EXPECT_STREQ(widget->metaObject()->className(), ClassOf(spec.kind));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), Name(spec.caption));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), Name(spec.caption));
    }
    // The UpperCaseEdit branch comes first because those edits are also QLineEdits. Their limit is
    // TypingLimit, while a plain QLineEdit's is maxLength.
    if (auto* edit = qobject_cast<UpperCaseEdit*>(widget)) {
      EXPECT_EQ(edit->TypingLimit(), spec.typing_limit);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
      EXPECT_EQ(line->maxLength(), spec.typing_limit);
    }
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
      EXPECT_EQ(spin->minimum(), spec.minimum);
      EXPECT_EQ(spin->maximum(), spec.maximum);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      // Only kComboBox is editable; kChoiceBox offers fixed choices.
      EXPECT_EQ(combo->isEditable(), spec.kind == ControlKind::kComboBox);
      QStringList choices;
      for (const std::string_view choice : spec.choices) choices << Name(choice);
      QStringList shown;
      for (int index = 0; index < combo->count(); ++index) shown << combo->itemText(index);
      EXPECT_EQ(shown, choices);
    }
    // At the design size, and grown: the anchors' arithmetic.
    for (const QSize size : {TabPage::kDesignSize, TabPage::kDesignSize + QSize(100, 80)}) {
      page->resize(size);
      EXPECT_EQ(widget->geometry(), DesignedPlace(spec, *widget, size));
    }
  }
  // The designed places themselves, for a few controls of each kind.
  EXPECT_EQ(form.Control(ControlId::kEdtConnessioni)->geometry().topLeft(), QPoint(90, 162));
  EXPECT_EQ(form.Control(ControlId::kEdtCCSID)->geometry().topLeft(), QPoint(90, 190));
  EXPECT_EQ(form.Control(ControlId::kChkDateSorgente)->geometry(), QRect(90, 218, 171, 17));
  EXPECT_EQ(Find<QCheckBox>("chkDateSorgente")->text(), "Date sorgente");
  // The loop left pages at the grown size, so Get Files is set back to the design size first.
  ShowPage("TabSheet2")->resize(TabPage::kDesignSize);
  EXPECT_EQ(form.Control(ControlId::kBtnElenca)->geometry(), QRect(80, 298, 75, 25));
  EXPECT_EQ(form.Control(ControlId::kEdtMemberList)->geometry(), QRect(0, 40, 274, 256));
  EXPECT_EQ(form.Control(ControlId::kChkSoloModificati)->geometry(), QRect(162, 302, 110, 17));
}

TEST_F(WindowTest, FieldsStartEmptyAndTheListsAreAsDescribed) {
  for (const char* name : kEdits) EXPECT_EQ(Edit(name)->text(), "") << name;
  EXPECT_EQ(Find<QLineEdit>("edtPassword")->text(), "");
  // Without those settings: active mode over plain FTP, plain transfers.
  for (const char* name : {"chkPassivo", "chkTLS", "chkDateSorgente"}) {
    EXPECT_FALSE(Find<QCheckBox>(name)->isChecked()) << name;
  }
  for (const char* name : {"edtMemberList", "edtFilesDest"}) {
    auto* list = Find<QPlainTextEdit>(name);
    EXPECT_EQ(list->toPlainText(), "") << name;
    EXPECT_EQ(list->lineWrapMode(), QPlainTextEdit::NoWrap) << name;
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
  }
  EXPECT_FALSE(Find<QPlainTextEdit>("edtMemberList")->isReadOnly());
  EXPECT_TRUE(Find<QPlainTextEdit>("edtFilesDest")->isReadOnly());
  // OpenDialog1 belongs to the form itself rather than to a page.
  EXPECT_EQ(Find("OpenDialog1")->parent(), &form);
}

// The window's whole focus chain is walked once per page, keeping the widgets on that page that
// accept Tab focus. The result is the Tab order restricted to the page.
TEST_F(WindowTest, TheTabKeyVisitsEachPagesControlsInTheirOrder) {
  const std::vector<std::pair<const char*, QStringList>> orders = {
      {"TabSheet1",
       {"edtSistema", "edtUtente", "edtPassword", "chkPassivo", "chkTLS", "edtConnessioni",
        "edtCCSID", "chkDateSorgente"}},
      {"TabSheet2",
       {"EdtLib", "EdtFile", "edtMemberList", "Button1", "btnElenca", "chkSoloModificati"}},
      {"TabSheet3",
       {"edtLibDest", "EdtFileDest", "Button4", "edtFilesDest", "Button2",
        "chkSoloModificatiDest"}},
      {"TabSheet4", {"EdtLibData", "EdtFileData", "cmbFormato", "Button3"}},
      {"TabSheet5", {"EdtLibSData", "EdtFileSData", "cmbFormatoS", "Button5"}},
  };
  for (const auto& [page_name, expected] : orders) {
    QWidget* page = Find(page_name);
    QStringList visited;
    // The chain is circular, so the walk stops on returning to the form.
    for (QWidget* next = form.nextInFocusChain(); next != &form; next = next->nextInFocusChain()) {
      if (next->parentWidget() == page && (next->focusPolicy() & Qt::TabFocus)) {
        visited << next->objectName();
      }
    }
    EXPECT_EQ(visited, expected) << page_name;
  }
}

TEST_F(WindowTest, ThePasswordShowsStarsAndKeepsItsCase) {
  auto* password = Find<QLineEdit>("edtPassword");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  QTest::keyClicks(password, "Secret1");
  EXPECT_EQ(password->text(), "Secret1");
  EXPECT_EQ(password->displayText(), "*******");
  password->clear();
  // 130 characters typed, 128 kept: the password's maxLength.
  QTest::keyClicks(password, QString(130, QLatin1Char('a')));
  EXPECT_EQ(password->text(), QString(128, QLatin1Char('a')));
}

// Types text key by key, letters beyond ASCII too.
void Type(QWidget* widget, const QString& text) {
  // Each character is sent as its own key event carrying the character as its text, so letters
  // outside ASCII reach the edit too.
  for (QChar character : text) {
    const auto key = static_cast<Qt::Key>(character.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Click, widget, key, QString(character), Qt::NoModifier);
  }
}

TEST_F(WindowTest, TypedLettersBecomeCapitalsInEveryEdit) {
  for (const char* name : kEdits) {
    Type(Edit(name), QStringLiteral("ab1.c\u00e8\u00df"));
    EXPECT_EQ(Edit(name)->text(), QStringLiteral("AB1.C\u00c8\u00df")) << name;
  }
}

TEST_F(WindowTest, TypingInTheMiddleKeepsTheCursorAfterTheTypedLetter) {
  UpperCaseEdit* edit = Edit("EdtLib");
  QTest::keyClicks(edit, "abc");
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Right);
  QTest::keyClicks(edit, "x");
  // "x" typed after the first letter of ABC gives AXBC, with the cursor just after X, at 2.
  EXPECT_EQ(edit->text(), "AXBC");
  EXPECT_EQ(edit->cursorPosition(), 2);
  // Selecting XB (start 1, length 2) and typing z replaces both with one Z, leaving AZC with the
  // cursor at 2.
  edit->setSelection(1, 2);
  QTest::keyClicks(edit, "z");
  EXPECT_EQ(edit->text(), "AZC");
  EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(WindowTest, PastedLettersBecomeCapitals) {
  UpperCaseEdit* edit = Edit("EdtFile");
  edit->setText("AB");
  edit->setCursorPosition(1);
  QApplication::clipboard()->setText("qrpg lesrc");
  QTest::keySequence(edit, QKeySequence::Paste);
  // Pasted at 1, between A and B, the 10 characters become capitals, and the cursor ends at 1 + 10
  // = 11.
  EXPECT_EQ(edit->text(), "AQRPG LESRCB");
  EXPECT_EQ(edit->cursorPosition(), 11);
}

// setText keeps the case it is given, while typing after it adds capitals.
TEST_F(WindowTest, TextThatTheProgramPutsInIsKeptAsItIs) {
  UpperCaseEdit* host = Edit("edtSistema");
  host->setText("host1.example");
  EXPECT_EQ(host->text(), "host1.example");
  QTest::keyClicks(host, ":x");
  EXPECT_EQ(host->text(), "host1.example:X");

  UpperCaseEdit* user = Edit("edtUtente");
  user->setText("averylonguser");
  EXPECT_EQ(user->text(), "averylonguser");
  QTest::keyClicks(user, "z");
  // The 13 characters set by the program already exceed the limit of 10, so typed letters are
  // dropped. Backspace still removes one, leaving 12.
  EXPECT_EQ(user->text(), "averylonguser");
  QTest::keyClick(user, Qt::Key_Backspace);
  EXPECT_EQ(user->text(), "averylonguse");
}

TEST_F(WindowTest, TheUserTakesTenCharactersTypedOrPasted) {
  UpperCaseEdit* user = Edit("edtUtente");
  QTest::keyClicks(user, "abcdefghijkl");
  EXPECT_EQ(user->text(), "ABCDEFGHIJ");

  user->setText("ABCDEFGH");
  user->setCursorPosition(4);
  QApplication::clipboard()->setText("wxyz");
  QTest::keySequence(user, QKeySequence::Paste);
  // Eight characters leave room for 2 of the 4 pasted, so WX goes in at 4 and the cursor lands at
  // 6.
  EXPECT_EQ(user->text(), "ABCDWXEFGH");
  EXPECT_EQ(user->cursorPosition(), 6);

  // Typing over a selection has the room of what it replaces.
  user->setSelection(0, 2);
  // Replacing 2 selected characters gives room for 2, so "qrs" becomes QR and the s is dropped.
  QTest::keyClicks(user, "qrs");
  EXPECT_EQ(user->text(), "QRCDWXEFGH");
}

TEST_F(WindowTest, OtherEditsHaveNoTypingLimit) {
  for (const char* name : kEdits) {
    if (QLatin1String(name) == QLatin1String("edtUtente")) continue;
    // Forty characters typed, forty capitals kept.
    QTest::keyClicks(Edit(name), QString(40, QLatin1Char('q')));
    EXPECT_EQ(Edit(name)->text(), QString(40, QLatin1Char('Q'))) << name;
  }
}

// One call of MendUserEdit: the text before and after an edit, the cursor after it, and the limit,
// where 0 lets any length in. Then the expected mended text and cursor.
struct MendCase {
  const char* before;
  const char* after;
  int cursor;
  int limit;
  const char* text;
  int mended_cursor;
};

// Inserted text lies between the common start and end of before and after. Take "ABCDEFGH" to
// "ABCDqrstEFGH" at cursor 8: qrst is inserted at 4, room is 10 - 8 = 2, so QR stays and the
// cursor is 4 + 2 = 6. A replacement of equal length, B by x, fits even at 10.
TEST(MendUserEdit, TurnsOnlyTheInsertedCharactersIntoCapitalsWithinTheRoomLeft) {
  const MendCase cases[] = {
      {"", "a", 1, 0, "A", 1},
      {"aa", "aaa", 2, 0, "aAa", 2},      // typed between equal letters
      {"abcd", "aXyd", 3, 0, "aXYd", 3},  // typed over a selection
      {"abc", "ac", 1, 0, "ac", 1},       // a deletion inserts nothing
      {"ABCDEFGH", "ABCDqrstEFGH", 8, 10, "ABCDQREFGH", 6},
      {"averylonguser", "averylonguserz", 14, 10, "averylonguser", 13},
      {"ABCDEFGHIJ", "AxCDEFGHIJ", 2, 10, "AXCDEFGHIJ", 2},
  };
  for (const MendCase& mend : cases) {
    SCOPED_TRACE(mend.after);
    const MendedEdit result = MendUserEdit(mend.before, mend.after, mend.cursor, mend.limit);
    EXPECT_EQ(result.text, mend.text);
    EXPECT_EQ(result.cursor, mend.mended_cursor);
  }
}

TEST_F(WindowTest, TheMemberListsLinesFollowTheLineRule) {
  auto* list = Find<QPlainTextEdit>("edtMemberList");
  QTest::keyClicks(list, "ORD001");
  QTest::keyClick(list, Qt::Key_Return);
  QTest::keyClick(list, Qt::Key_Return);
  QTest::keyClicks(list, "custinq");
  QTest::keyClick(list, Qt::Key_Return);
  // The empty second line is kept, the Return after custinq adds no fourth entry, and custinq
  // keeps its case because the list does not capitalise.
  EXPECT_EQ(FieldLines(CoreText(list->toPlainText())),
            (std::vector<std::string>{"ORD001", "", "custinq"}));
}

// For each page the geometry of its first edit, bottom button and list is recorded at the start
// size. The window then grows by 100 by 80, and the page must grow as much, the edit stay put, the
// button move down 80 and the list stretch both ways.
TEST_F(WindowTest, ControlsKeptAtTheBottomMoveAndTheListsGrowWithTheWindow) {
  form.show();
  struct Before {
    QRect page, edit, button, list, label;
  };
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> tabs = {
      {"TabSheet2", "EdtLib", "Button1", "edtMemberList"},
      {"TabSheet3", "edtLibDest", "Button2", "edtFilesDest"},
      {"TabSheet4", "EdtLibData", "Button3", nullptr},
      {"TabSheet5", "EdtLibSData", "Button5", nullptr},
  };
  std::vector<Before> before;
  for (const auto& [page, edit, button, list] : tabs) {
    ShowPage(page);
    before.push_back({Find(page)->geometry(),
                      Find(edit)->geometry(),
                      Find(button)->geometry(),
                      list ? Find(list)->geometry() : QRect(),
                      {}});
  }
  form.resize(form.width() + 100, form.height() + 80);
  QCoreApplication::processEvents();
  for (std::size_t index = 0; index < tabs.size(); ++index) {
    const auto& [page, edit, button, list] = tabs[index];
    SCOPED_TRACE(page);
    ShowPage(page);
    const QSize grown = Find(page)->size() - before[index].page.size();
    EXPECT_EQ(grown, QSize(100, 80));
    EXPECT_EQ(Find(edit)->geometry(), before[index].edit);
    EXPECT_EQ(Find(button)->geometry(), before[index].button.translated(0, 80));
    if (list) {
      EXPECT_EQ(Find(list)->geometry(), before[index].list.adjusted(0, 0, 100, 80));
    }
  }
  // Button4 is anchored to the top, so it keeps its designed place.
  EXPECT_EQ(Find("Button4")->geometry(), QRect(2, 42, 75, 25));

  QWidget* page = ShowPage("TabSheet1");
  QWidget* credit = Find("Label6");
  // The credit label keeps its designed distance from the bottom, measured from its designed top
  // of 272.
  EXPECT_EQ(page->height() - credit->geometry().top(), TabPage::kDesignSize.height() - 272);
  EXPECT_EQ(credit->geometry().left(), 120);
  // The credit label's designed width of 26 grows by however much wider than the design the page
  // is.
  EXPECT_EQ(credit->width(), 26 + page->width() - TabPage::kDesignSize.width());
  // edtSistema neither moves nor stretches.
  EXPECT_EQ(Find("edtSistema")->geometry(), QRect(90, 28, 171, 21));
}

// The window's menu, on the right button over the window and its pages,
// holds "Informazioni", which tells the project's version in a box.
TEST_F(WindowTest, InformazioniInTheWindowsMenuTellsTheVersion) {
  // With ActionsContextMenu the form's actions make its right-button menu. A page keeps the
  // default policy, so its ignored context event passes up to the form.
  EXPECT_EQ(form.contextMenuPolicy(), Qt::ActionsContextMenu);
  QStringList entries;
  for (const QAction* action : form.actions()) entries << action->text();
  EXPECT_EQ(entries, QStringList{"Informazioni"});
  EXPECT_EQ(ShowPage("TabSheet1")->contextMenuPolicy(), Qt::DefaultContextMenu);
  // The action reports through the desktop, so the box is read from desktop.informations instead
  // of opening.
  form.actInformazioni->trigger();
  ASSERT_EQ(desktop.informations.size(), 1u);
  EXPECT_EQ(desktop.informations[0].caption, ProgramTitle(QCoreApplication::applicationFilePath()));
  EXPECT_EQ(desktop.informations[0].text,
            "Velmora " VELMORA_PROJECT_VERSION "\nhttps://velmora.invalid/");
}

TEST_F(WindowTest, TheCreditLabelIsBlueCentredAndOpensTheHomePage) {
  auto* credit = Find<CreditLabel>("Label6");
  EXPECT_EQ(credit->text(), "by Orvath");
  EXPECT_EQ(credit->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(credit->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(credit->alignment() & Qt::AlignHCenter);
  // At the design size the label is wider than 26 pixels only to show its
  // whole text, and stays centred where it was drawn.
  ShowPage("TabSheet1")->resize(TabPage::kDesignSize);
  EXPECT_GE(credit->width(), credit->sizeHint().width());
  // The centre stays at 120 plus half the designed width of 26, within a pixel.
  EXPECT_NEAR(credit->geometry().center().x(), 120 + 13, 1);
  EXPECT_EQ(credit->geometry().top(), 272);

  QTest::mouseClick(credit, Qt::LeftButton);
  ASSERT_EQ(desktop.urls.size(), 1u);
  EXPECT_EQ(desktop.urls[0], QUrl("https://velmora.invalid/"));
  // A right click opens nothing more.
  QTest::mouseClick(credit, Qt::RightButton);
  EXPECT_EQ(desktop.urls.size(), 1u);
}

TEST(ProgramTitle, IsTheFileNameBeforeItsFirstDotWithTheRestInLowerCase) {
  // The title is the file name up to its first dot, with the first character kept and the rest
  // lowered. "VELMORA.EXE" gives "Velmora", and the dot in the folder "v1.2" does not count.
  const std::vector<std::pair<QString, QString>> cases = {
      {"C:/Programs/Velmora.exe", "Velmora"},      {"C:/Programs/VELMORA.EXE", "Velmora"},
      {"/usr/local/bin/velmora", "velmora"},       {"/opt/v1.2/vELMORA.test.exe", "velmora"},
      {"/opt/tools/Velmora_Test", "Velmora_test"},
  };
  for (const auto& [path, title] : cases)
    EXPECT_EQ(ProgramTitle(path), title) << path.toStdString();
}

TEST_F(WindowTest, AFailingOperationShowsItsMessageUnderTheProgramsTitle) {
  // Port 0 is out of range, so GetData fails on the address and reports one error captioned with
  // the program title. It also sets the status line's failure message.
  Edit("edtSistema")->setText("127.0.0.1:0");
  Edit("edtUtente")->setText("DEVUSER");
  Find<QLineEdit>("edtPassword")->setText("SECRET");
  Edit("EdtLibData")->setText("MYLIB");
  Edit("EdtFileData")->setText("CUSTOMERS");
  form.Button3Click();
  ASSERT_EQ(desktop.errors.size(), 1u);
  EXPECT_EQ(desktop.errors[0].caption, ProgramTitle(QCoreApplication::applicationFilePath()));
  EXPECT_EQ(desktop.errors[0].text,
            "The port in the host address \"127.0.0.1:0\" must be a number from 1 to 65535.");
  EXPECT_EQ(Find<QStatusBar>("StatusLine")->currentMessage(), "GetData: non riuscito");
}

TEST_F(WindowTest, TheWindowHasTheProgramsIconAndTheStatusBarItsParts) {
  form.show();
  EXPECT_FALSE(form.windowIcon().isNull());
  EXPECT_FALSE(form.LogWindow1->windowIcon().isNull());
  // Each part of kStatusParts must be a child of StatusLine with its class, caption and any
  // nonzero fixed width, and visible only when marked as always shown.
  for (const StatusPartSpec& part : kStatusParts) {
    SCOPED_TRACE(std::string(part.name));
    QWidget* widget = Find(std::string(part.name).c_str());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), form.StatusLine);
    EXPECT_STREQ(widget->metaObject()->className(), ClassOf(part.kind));
    // isVisible is true only inside a shown window, hence form.show() first.
    EXPECT_EQ(widget->isVisible(), part.shown == StatusPartShown::kAlways);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), Name(part.caption));
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), Name(part.caption));
    }
    if (part.width != 0) {
      EXPECT_EQ(widget->width(), part.width);
    }
  }
}

TEST(SystemDesktop, TheErrorBoxHasTheErrorIconOneOkButtonAndTheCaption) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QString caption, text;
  // Acts inside the box once it is open.
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      QTimer::singleShot(0, answer);
      return;
    }
    icon = box->icon();
    buttons = box->standardButtons();
    caption = box->windowTitle();
    text = box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  };
  QTimer::singleShot(0, answer);
  SystemDesktop desktop;
  desktop.ShowError(nullptr, "Velmora", "Connect timed out.");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(caption, "Velmora");
  EXPECT_EQ(text, "Connect timed out.");
}

// Every warning, a long one wrapped at the box's width rather than scrolled
// sideways, one a paragraph; "Copia" copies them one a line.
TEST(SystemDesktop, TheWarningsBoxWrapsEveryWarningUnderTheWarningIconAndCopiesThem) {
  QString caption, text, copied;
  bool icon = false;
  bool wrapped = false;
  bool scrolls_sideways = true;
  QStringList buttons;
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      QTimer::singleShot(0, answer);
      return;
    }
    caption = box->windowTitle();
    auto* list = box->findChild<QTextEdit*>("warnings");
    text = list->toPlainText();
    // Processing events lets the text edit lay out its document before the line count and the
    // scroll range are read.
    QCoreApplication::processEvents();
    const QTextBlock first = list->document()->firstBlock();
    // The first warning is long, so it must take more than one line, and the horizontal bar must
    // have no range.
    wrapped = first.layout()->lineCount() > 1;
    scrolls_sideways = list->horizontalScrollBar()->maximum() > 0;
    icon = !box->findChild<QLabel*>("icon")->pixmap().isNull();
    for (QAbstractButton* button : box->findChild<QDialogButtonBox*>()->buttons()) {
      buttons << button->text();
      // Copia is clicked before the box is accepted, so the clipboard holds the warnings when it
      // is read.
      if (button->text() == "Copia") button->click();
    }
    copied = QApplication::clipboard()->text();
    box->accept();
  };
  QTimer::singleShot(0, answer);
  QStringList warnings{
      "MYLIB/CUSTOMERS.CUSTOMERS: 12 righe con caratteri che il CCSID scelto non contiene (0x1A "
      "al loro posto)"};
  // Forty short warnings after the long one make the list taller than the box.
  for (int line = 1; line <= 40; ++line) warnings << QStringLiteral("M%1: warned").arg(line);
  SystemDesktop desktop;
  desktop.ShowWarnings(nullptr, "Velmora", warnings);
  EXPECT_EQ(caption, "Velmora");
  EXPECT_EQ(text, warnings.join('\n'));
  EXPECT_TRUE(wrapped);
  EXPECT_FALSE(scrolls_sideways);
  EXPECT_TRUE(icon);
  EXPECT_EQ(buttons.size(), 2);
  EXPECT_TRUE(buttons.contains("Copia"));
  EXPECT_EQ(copied, warnings.join('\n'));
}

}  // namespace
}  // namespace velmora

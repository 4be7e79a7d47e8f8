// Form1: building the tabs and the status line, and the view's side of the
// form: fields by name, the error box, the busy window.
#include "app/qt/unit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <tuple>

#include "app/qt/controls.h"
#include "app/qt/desktop.h"
#include "app/qt/field_text.h"
#include "app/qt/log_window.h"
#include "app/qt/member_chooser_dialog.h"
#include "app/qt/source_file_chooser.h"
#include "app/qt/window_fitter.h"

// The program's icon, from the resources linked into the window's library.
static void LoadIconResource() {
  Q_INIT_RESOURCE(velmora);
}

namespace velmora {
namespace {

QString Caption(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename List>
List* MakeList(QWidget* page) {
  auto* list = new List(page);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on: a tab character would become an empty member.
  list->setTabChangesFocus(true);
  return list;
}

QPalette BluePalette(QPalette palette) {
  palette.setColor(QPalette::WindowText, Qt::blue);
  return palette;
}

CreditLabel* MakeCredit(const QString& caption, QWidget* parent) {
  auto* credit = new CreditLabel(caption, parent);
  credit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  credit->setCursor(Qt::PointingHandCursor);
  credit->setPalette(BluePalette(credit->palette()));
  return credit;
}

// Centred on its line, as the status bar's text is, so that their
// baselines meet.
LinkLabel* MakeLink(const QString& caption, QWidget* parent) {
  auto* link = new LinkLabel(caption, parent);
  link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  link->setCursor(Qt::PointingHandCursor);
  link->setPalette(BluePalette(link->palette()));
  return link;
}

QPushButton* MakeButton(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  // Enter on the focused button presses it, as Space does.
  button->setAutoDefault(true);
  return button;
}

// The title of the program's boxes and dialogs.
QString BoxTitle() {
  return ProgramTitle(QCoreApplication::applicationFilePath());
}

}  // namespace

TForm1::TForm1(std::string work_folder, Desktop& desktop, QWidget* parent)
    : QMainWindow(parent),
      form_(std::move(work_folder), *this),
      AS400Connection1(form_.AS400Connection1),
      desktop_(desktop) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Velmora"));
  LoadIconResource();
  // The log window and the boxes, whose parent this is, show it too.
  setWindowIcon(QIcon(QStringLiteral(":/velmora.ico")));
  // MS Sans Serif where Windows has it; elsewhere the condensed DejaVu Sans
  // comes closest to its widths, so that the captions fit their places;
  // without either, the platform's own sans serif.
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("DejaVu Sans Condensed")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  // Owned by the window: its place and size, fitted to the screen.
  fitter_ = new WindowFitter(
      *this, {kWindowDesign.x, kWindowDesign.y, kWindowDesign.width, kWindowDesign.height});

  actInformazioni = new QAction(QString::fromUtf8(kAboutCaption), this);
  actInformazioni->setObjectName(QStringLiteral("actInformazioni"));
  connect(actInformazioni, &QAction::triggered, this, &TForm1::AboutClick);
  addAction(actInformazioni);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  PgData = new QTabWidget(this);
  PgData->setObjectName(QStringLiteral("PgData"));
  setCentralWidget(PgData);
  // Made after PgData, so that it is destroyed after the tab bar that uses it.
  auto* tab_style = new NarrowTabsStyle;
  tab_style->setParent(this);
  PgData->tabBar()->setStyle(tab_style);
  CreateTabs();
  PgData->setCurrentIndex(kFirstPage);

  CreateStatusLine();
  connect(PgData, &QTabWidget::currentChanged, this, &TForm1::FocusFirstField);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { form_.Cancel(); });

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  SourceFileChooser::SetUp(*OpenDialog1);

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateTabs() {
  std::array<TabPage*, kPages.size()> pages{};
  for (std::size_t index = 0; index < kPages.size(); ++index) {
    auto* page = new TabPage;
    page->setObjectName(Caption(kPages[index].name));
    PgData->addTab(page, Caption(kPages[index].caption));
    pages[index] = page;
  }
  // In the table's order, which is each page's tab order.
  for (std::size_t index = 0; index < kControls.size(); ++index) {
    const ControlSpec& spec = kControls[index];
    controls_[index] = CreateControl(spec, pages[static_cast<std::size_t>(spec.page)]);
    Connect(spec.id, controls_[index]);
  }
  std::tie(TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5) =
      std::tuple(pages[0], pages[1], pages[2], pages[3], pages[4]);

  using enum ControlId;
  Label2 = Control<QLabel>(kLabel2);
  edtSistema = Control<UpperCaseEdit>(kEdtSistema);
  Label3 = Control<QLabel>(kLabel3);
  edtUtente = Control<UpperCaseEdit>(kEdtUtente);
  Label4 = Control<QLabel>(kLabel4);
  edtPassword = Control<QLineEdit>(kEdtPassword);
  chkPassivo = Control<QCheckBox>(kChkPassivo);
  chkTLS = Control<QCheckBox>(kChkTLS);
  Label13 = Control<QLabel>(kLabel13);
  edtConnessioni = Control<QSpinBox>(kEdtConnessioni);
  Label14 = Control<QLabel>(kLabel14);
  edtCCSID = Control<QComboBox>(kEdtCCSID);
  chkDateSorgente = Control<QCheckBox>(kChkDateSorgente);
  Label6 = Control<CreditLabel>(kLabel6);
  Label1 = Control<QLabel>(kLabel1);
  EdtLib = Control<UpperCaseEdit>(kEdtLib);
  Label5 = Control<QLabel>(kLabel5);
  EdtFile = Control<UpperCaseEdit>(kEdtFile);
  edtMemberList = Control<QPlainTextEdit>(kEdtMemberList);
  Button1 = Control<QPushButton>(kButton1);
  btnElenca = Control<QPushButton>(kBtnElenca);
  Label8 = Control<QLabel>(kLabel8);
  edtLibDest = Control<UpperCaseEdit>(kEdtLibDest);
  Label9 = Control<QLabel>(kLabel9);
  EdtFileDest = Control<UpperCaseEdit>(kEdtFileDest);
  Button4 = Control<QPushButton>(kButton4);
  edtFilesDest = Control<FileListEdit>(kEdtFilesDest);
  Button2 = Control<QPushButton>(kButton2);
  Label7 = Control<QLabel>(kLabel7);
  EdtLibData = Control<UpperCaseEdit>(kEdtLibData);
  Label10 = Control<QLabel>(kLabel10);
  EdtFileData = Control<UpperCaseEdit>(kEdtFileData);
  Label15 = Control<QLabel>(kLabel15);
  cmbFormato = Control<QComboBox>(kCmbFormato);
  Button3 = Control<QPushButton>(kButton3);
  Label11 = Control<QLabel>(kLabel11);
  EdtLibSData = Control<UpperCaseEdit>(kEdtLibSData);
  Label12 = Control<QLabel>(kLabel12);
  EdtFileSData = Control<UpperCaseEdit>(kEdtFileSData);
  Label16 = Control<QLabel>(kLabel16);
  cmbFormatoS = Control<QComboBox>(kCmbFormatoS);
  Button5 = Control<QPushButton>(kButton5);
}

QWidget* TForm1::CreateControl(const ControlSpec& spec, TabPage* page) {
  const QString caption = Caption(spec.caption);
  QWidget* control = nullptr;
  switch (spec.kind) {
    case ControlKind::kLabel:
      control = new QLabel(caption, page);
      break;
    case ControlKind::kCredit:
      control = MakeCredit(caption, page);
      break;
    case ControlKind::kLink:
      control = MakeLink(caption, page);
      break;
    case ControlKind::kEdit: {
      auto* edit = new UpperCaseEdit(page);
      edit->SetTypingLimit(spec.typing_limit);
      control = edit;
      break;
    }
    case ControlKind::kPassword: {
      // IBM i passwords at password level 2 or 3 are case-sensitive; at
      // levels 0 and 1 the host ignores their case.
      auto* password = new QLineEdit(page);
      password->setEchoMode(QLineEdit::Password);
      password->setMaxLength(spec.typing_limit);
      password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
      control = password;
      break;
    }
    case ControlKind::kList:
      control = MakeList<QPlainTextEdit>(page);
      break;
    case ControlKind::kReadOnlyList:
      control = MakeList<FileListEdit>(page);
      break;
    case ControlKind::kButton:
      control = MakeButton(caption, page);
      break;
    case ControlKind::kCheckBox:
      control = new QCheckBox(caption, page);
      break;
    case ControlKind::kSpinBox: {
      auto* spin = new QSpinBox(page);
      spin->setRange(spec.minimum, spec.maximum);
      control = spin;
      break;
    }
    case ControlKind::kComboBox: {
      auto* combo = new QComboBox(page);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      for (const std::string_view choice : spec.choices) combo->addItem(Caption(choice));
      control = combo;
      break;
    }
    case ControlKind::kChoiceBox: {
      auto* choices = new QComboBox(page);
      for (const std::string_view choice : spec.choices) choices->addItem(Caption(choice));
      control = choices;
      break;
    }
    case ControlKind::kProgressBar:
      control = new QProgressBar(page);
      break;
  }
  control->setObjectName(Caption(spec.name));
  page->Place(control, spec);
  return control;
}

void TForm1::Connect(ControlId id, QWidget* control) {
  auto* button = qobject_cast<QPushButton*>(control);
  switch (id) {
    case ControlId::kButton1:
      connect(button, &QPushButton::clicked, this, &TForm1::Button1Click);
      break;
    case ControlId::kButton2:
      connect(button, &QPushButton::clicked, this, &TForm1::Button2Click);
      break;
    case ControlId::kButton3:
      connect(button, &QPushButton::clicked, this, &TForm1::Button3Click);
      break;
    case ControlId::kButton4:
      connect(button, &QPushButton::clicked, this, &TForm1::Button4Click);
      break;
    case ControlId::kButton5:
      connect(button, &QPushButton::clicked, this, &TForm1::Button5Click);
      break;
    case ControlId::kBtnElenca:
      connect(button, &QPushButton::clicked, this, &TForm1::BtnElencaClick);
      break;
    case ControlId::kLabel6:
      connect(qobject_cast<CreditLabel*>(control), &CreditLabel::clicked, this,
              &TForm1::Label6Click);
      break;
    case ControlId::kCmbFormato:
    case ControlId::kCmbFormatoS:
      connect(qobject_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this,
              [this, id] { form_.FormatoChange(id); });
      break;
    case ControlId::kEdtFilesDest: {
      auto* files = qobject_cast<FileListEdit*>(control);
      connect(files, &FileListEdit::filesDropped, this, [this](const QStringList& paths) {
        std::vector<std::string> chosen;
        for (const QString& path : paths)
          chosen.push_back(CoreText(QDir::toNativeSeparators(path)));
        form_.AddFiles(chosen);
      });
      connect(files, &FileListEdit::removeLines, this, [this](int first, int last) {
        form_.RemoveFiles(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
      });
      connect(files, &FileListEdit::clearLines, this, [this] { form_.ClearFiles(); });
      break;
    }
    default:
      break;
  }
}

void TForm1::CreateStatusLine() {
  StatusLine = statusBar();
  StatusLine->setObjectName(Caption(kStatusLineName));
  for (const StatusPartSpec& part : kStatusParts) {
    QWidget* control = nullptr;
    switch (part.kind) {
      case ControlKind::kProgressBar:
        control = prgAvanzamento = new CountedProgressBar(StatusLine);
        break;
      case ControlKind::kLink:
        control = lblCartella = MakeLink(Caption(part.caption), StatusLine);
        connect(lblCartella, &CreditLabel::clicked, this, [this] { form_.OpenFolderClick(); });
        break;
      default: {
        auto* button = MakeButton(Caption(part.caption), StatusLine);
        control = button;
        if (part.id == ControlId::kBtnAnnulla) {
          btnAnnulla = button;
          connect(button, &QPushButton::clicked, this, [this] { form_.Cancel(); });
        } else if (part.id == ControlId::kBtnRiprendi) {
          btnRiprendi = button;
          connect(button, &QPushButton::clicked, this, [this] { form_.ResumeClick(); });
        } else {
          btnRegistro = button;
        }
        break;
      }
    }
    control->setObjectName(Caption(part.name));
    if (part.width != 0) control->setFixedWidth(part.width);
    StatusLine->addPermanentWidget(control);
    control->setVisible(part.shown == StatusPartShown::kAlways);
  }
  LogWindow1 = new LogWindow(form_.Log(), this);
  connect(btnRegistro, &QPushButton::clicked, LogWindow1, &LogWindow::Open);
}

void TForm1::FocusFirstField() {
  const int page = PgData->currentIndex();
  if (page >= 0) Control(FirstField(page))->setFocus(Qt::OtherFocusReason);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!form_.FormCloseQuery()) {
    event->ignore();
    return;
  }
  // The window closes even when the settings cannot be saved, so that an
  // unwritable settings file cannot keep it open.
  FormClose();
  LogWindow1->close();
  event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FocusFirstField();
}

std::string TForm1::FieldText(ControlId control) const {
  QWidget* field = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(field)) return CoreText(edit->text());
  if (auto* list = qobject_cast<QPlainTextEdit*>(field)) return CoreText(list->toPlainText());
  if (auto* spin = qobject_cast<QSpinBox*>(field)) return CoreText(spin->cleanText());
  if (auto* combo = qobject_cast<QComboBox*>(field)) return CoreText(combo->currentText());
  throw std::out_of_range("not a field");
}

void TForm1::SetFieldText(ControlId control, const std::string& text) {
  QWidget* field = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->setText(WindowText(text));
  } else if (auto* list = qobject_cast<QPlainTextEdit*>(field)) {
    list->setPlainText(WindowText(text));
  } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
    spin->setValue(WindowText(text).toInt());
  } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
    combo->setCurrentText(WindowText(text));
  } else {
    throw std::out_of_range("not a field");
  }
}

bool TForm1::IsChecked(ControlId control) const {
  return Control<QCheckBox>(control)->isChecked();
}

void TForm1::SetChecked(ControlId control, bool checked) {
  Control<QCheckBox>(control)->setChecked(checked);
}

void TForm1::ShowError(const std::string& text) {
  desktop_.ShowError(this, BoxTitle(), WindowText(text));
}

void TForm1::ShowWarnings(const std::vector<std::string>& warnings) {
  QStringList lines;
  for (const std::string& warning : warnings) lines << WindowText(warning);
  desktop_.ShowWarnings(this, BoxTitle(), lines);
}

void TForm1::ShowInformation(const std::string& text) {
  desktop_.ShowInformation(this, BoxTitle(), WindowText(text));
}

void TForm1::ShowStatus(const std::string& text) {
  StatusLine->showMessage(WindowText(text));
  StatusLine->setToolTip(WindowText(text));
}

void TForm1::ShowProgress(const ProgressBar& bar) {
  prgAvanzamento->SetCount(WindowText(bar.text));
  if (bar.total == 0) {
    // Moving back and forth: how far is not known.
    prgAvanzamento->setRange(0, 0);
    return;
  }
  // In thousandths, so that a byte count fits the bar's int.
  prgAvanzamento->setRange(0, 1000);
  prgAvanzamento->setValue(static_cast<int>(std::min(bar.done, bar.total) * 1000 / bar.total));
}

void TForm1::ShowFolderLink(bool shown) {
  lblCartella->setVisible(shown);
}

void TForm1::ShowResume(bool shown) {
  btnRiprendi->setVisible(shown);
}

void TForm1::FocusControl(ControlId control) {
  PgData->setCurrentIndex(PageOf(control));
  Control(control)->setFocus(Qt::OtherFocusReason);
}

std::vector<std::string> TForm1::ChooseFiles() {
  std::vector<std::string> paths;
  for (const QString& path : chooser_.Choose(*OpenDialog1)) {
    paths.push_back(CoreText(QDir::toNativeSeparators(path)));
  }
  return paths;
}

std::vector<std::string> TForm1::ChooseMembers(const std::vector<MemberRow>& rows,
                                               const std::string& subtitle) {
  MemberChooserDialog chooser(rows, BoxTitle() + WindowText(kTitleSeparator) + WindowText(subtitle),
                              this);
  if (chooser.exec() != QDialog::Accepted) return {};
  return chooser.Chosen();
}

void TForm1::OpenAddress(const std::string& address) {
  desktop_.OpenUrl(QUrl(QString::fromStdString(address)));
}

bool TForm1::OpenFolder(const std::string& folder) {
  return desktop_.OpenUrl(QUrl::fromLocalFile(WindowText(folder)));
}

// Input is handled here too, so that it is not kept for later: the tab pages
// and buttons are disabled, so clicks and typing reach no field; Esc and a
// close request reach the form.
void TForm1::LetWindowPaint() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::SetBusy(bool busy) {
  if (busy) {
    focus_before_busy_ = QApplication::focusWidget();
    PgData->setEnabled(false);
    prgAvanzamento->setRange(0, 1000);
    prgAvanzamento->setValue(0);
    prgAvanzamento->SetCount({});
    prgAvanzamento->show();
    btnAnnulla->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
    prgAvanzamento->hide();
    btnAnnulla->hide();
    PgData->setEnabled(true);
    if (focus_before_busy_) focus_before_busy_->setFocus(Qt::OtherFocusReason);
  }
}

void TForm1::Close() {
  close();
}

void TForm1::AppendLog(const std::string& line) {
  LogWindow1->Append(line);
}

ScreenRect TForm1::WindowPlace() const {
  return fitter_->OuterPlace();
}

void TForm1::PlaceWindow(const ScreenRect& place) {
  fitter_->Restore(place);
}

}  // namespace velmora

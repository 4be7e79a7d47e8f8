// Form1: building the tabs and the status line, and the view's side of the
// form: fields by name, the error box, the busy window.
#include "app/unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <array>
#include <stdexcept>

#include "app/controls.h"
#include "app/desktop.h"
#include "app/field_text.h"
#include "app/log_window.h"
#include "app/source_file_chooser.h"
#include "form/window_place.h"

namespace velmora {
namespace {

using Anchor = TabPage::Anchor;

constexpr QPoint kPlace{373, 247};
constexpr QSize kOuterSize{291, 385};

QLabel* AddLabel(TabPage* page, const char* name, const QString& caption, QPoint at) {
  auto* label = new QLabel(caption, page);
  label->setObjectName(QLatin1String(name));
  page->Place(label, at);
  return label;
}

UpperCaseEdit* AddEdit(TabPage* page, const char* name, const QRect& place) {
  auto* edit = new UpperCaseEdit(page);
  edit->setObjectName(QLatin1String(name));
  page->Place(edit, place);
  return edit;
}

QCheckBox* AddCheckBox(TabPage* page, const char* name, const QString& caption,
                       const QRect& place) {
  auto* box = new QCheckBox(caption, page);
  box->setObjectName(QLatin1String(name));
  page->Place(box, place);
  return box;
}

template <typename List = QPlainTextEdit>
List* AddList(TabPage* page, const char* name, const QRect& place) {
  auto* list = new List(page);
  list->setObjectName(QLatin1String(name));
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  page->Place(list, place, Anchor::kGrows);
  return list;
}

QPushButton* AddButton(TabPage* page, const char* name, const QString& caption, const QRect& place,
                       Anchor anchor) {
  auto* button = new QPushButton(caption, page);
  button->setObjectName(QLatin1String(name));
  // Enter on the focused button presses it, as Space does.
  button->setAutoDefault(true);
  page->Place(button, place, anchor);
  return button;
}

TabPage* AddPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* page = new TabPage;
  page->setObjectName(QLatin1String(name));
  tabs->addTab(page, caption);
  return page;
}

}  // namespace

TForm1::TForm1(std::string work_folder, Desktop& desktop, QWidget* parent)
    : QMainWindow(parent),
      form_(std::move(work_folder), *this),
      AS400Connection1(form_.AS400Connection1),
      desktop_(desktop) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Velmora"));
  // MS Sans Serif where Windows has it; elsewhere the condensed DejaVu Sans
  // comes closest to its widths, so that the captions fit their places;
  // without either, the platform's own sans serif.
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("DejaVu Sans Condensed")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  move(kPlace);
  resize(kOuterSize);

  PgData = new QTabWidget(this);
  PgData->setObjectName(QStringLiteral("PgData"));
  setCentralWidget(PgData);
  // Made after PgData, so that it is destroyed after the tab bar that uses it.
  auto* tab_style = new NarrowTabsStyle;
  tab_style->setParent(this);
  PgData->tabBar()->setStyle(tab_style);
  CreateTabs();
  PgData->setCurrentWidget(TabSheet2);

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
  TabSheet1 = AddPage(PgData, "TabSheet1", QStringLiteral("AS400"));
  Label2 = AddLabel(TabSheet1, "Label2", QStringLiteral("Sistema:"), {8, 32});
  edtSistema = AddEdit(TabSheet1, "edtSistema", {90, 28, 171, 21});
  Label3 = AddLabel(TabSheet1, "Label3", QStringLiteral("ID Utente:"), {8, 62});
  edtUtente = AddEdit(TabSheet1, "edtUtente", {90, 58, 171, 21});
  edtUtente->SetTypingLimit(10);
  Label4 = AddLabel(TabSheet1, "Label4", QStringLiteral("Parola d'ordine:"), {8, 92});
  // IBM i passwords at password level 2 or 3 are case-sensitive and up to
  // 128 characters long; at levels 0 and 1 the host ignores their case.
  edtPassword = new QLineEdit(TabSheet1);
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPassword->setMaxLength(128);
  edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  TabSheet1->Place(edtPassword, {90, 88, 171, 21});
  // Made after the password, so that Tab reaches them after it.
  chkPassivo =
      AddCheckBox(TabSheet1, "chkPassivo", QStringLiteral("Modo passivo"), {90, 116, 171, 17});
  chkTLS = AddCheckBox(TabSheet1, "chkTLS", QStringLiteral("Connessione sicura (TLS)"),
                       {90, 138, 171, 17});
  Label6 = new CreditLabel(QStringLiteral("by Orvath"), TabSheet1);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label6->setCursor(Qt::PointingHandCursor);
  QPalette blue = Label6->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label6->setPalette(blue);
  TabSheet1->Place(Label6, {120, 272, 26, 13}, Anchor::kBottomStretched);
  connect(Label6, &CreditLabel::clicked, this, &TForm1::Label6Click);

  TabSheet2 = AddPage(PgData, "TabSheet2", QStringLiteral("Get Files"));
  Label1 = AddLabel(TabSheet2, "Label1", QStringLiteral("Libreria"), {0, 0});
  EdtLib = AddEdit(TabSheet2, "EdtLib", {0, 16, 121, 21});
  Label5 = AddLabel(TabSheet2, "Label5", QStringLiteral("Nome File"), {128, 0});
  EdtFile = AddEdit(TabSheet2, "EdtFile", {128, 16, 121, 21});
  edtMemberList = AddList(TabSheet2, "edtMemberList", {0, 40, 274, 256});
  // Tab moves on to Esegui: a tab character would become an empty member.
  edtMemberList->setTabChangesFocus(true);
  Button1 = AddButton(TabSheet2, "Button1", QStringLiteral("Esegui"), {0, 298, 75, 25},
                      Anchor::kBottomLeft);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  TabSheet3 = AddPage(PgData, "TabSheet3", QStringLiteral("Put Files"));
  Label8 = AddLabel(TabSheet3, "Label8", QStringLiteral("Libreria"), {0, 0});
  edtLibDest = AddEdit(TabSheet3, "edtLibDest", {0, 16, 121, 21});
  Label9 = AddLabel(TabSheet3, "Label9", QStringLiteral("Nome File"), {128, 0});
  EdtFileDest = AddEdit(TabSheet3, "EdtFileDest", {128, 16, 121, 21});
  Button4 = AddButton(TabSheet3, "Button4", QStringLiteral("Carica Files"), {2, 42, 75, 25},
                      Anchor::kTopLeft);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  edtFilesDest = AddList<FileListEdit>(TabSheet3, "edtFilesDest", {0, 72, 274, 224});
  edtFilesDest->setTabChangesFocus(true);
  connect(edtFilesDest, &FileListEdit::filesDropped, this, [this](const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(CoreText(QDir::toNativeSeparators(path)));
    form_.AddFiles(files);
  });
  connect(edtFilesDest, &FileListEdit::removeLines, this, [this](int first, int last) {
    form_.RemoveFiles(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
  });
  connect(edtFilesDest, &FileListEdit::clearLines, this, [this] { form_.ClearFiles(); });
  Button2 = AddButton(TabSheet3, "Button2", QStringLiteral("Esegui"), {0, 298, 75, 25},
                      Anchor::kBottomLeft);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

  TabSheet4 = AddPage(PgData, "TabSheet4", QStringLiteral("GetData"));
  Label7 = AddLabel(TabSheet4, "Label7", QStringLiteral("Libreria"), {0, 0});
  EdtLibData = AddEdit(TabSheet4, "EdtLibData", {0, 16, 121, 21});
  Label10 = AddLabel(TabSheet4, "Label10", QStringLiteral("Nome File"), {128, 0});
  EdtFileData = AddEdit(TabSheet4, "EdtFileData", {128, 16, 121, 21});
  Button3 = AddButton(TabSheet4, "Button3", QStringLiteral("Esegui"), {0, 298, 75, 25},
                      Anchor::kBottomLeft);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

  TabSheet5 = AddPage(PgData, "TabSheet5", QStringLiteral("SetData"));
  Label11 = AddLabel(TabSheet5, "Label11", QStringLiteral("Libreria"), {0, 0});
  EdtLibSData = AddEdit(TabSheet5, "EdtLibSData", {0, 16, 121, 21});
  Label12 = AddLabel(TabSheet5, "Label12", QStringLiteral("Nome File"), {128, 0});
  EdtFileSData = AddEdit(TabSheet5, "EdtFileSData", {128, 16, 121, 21});
  Button5 = AddButton(TabSheet5, "Button5", QStringLiteral("Esegui"), {0, 298, 75, 25},
                      Anchor::kBottomLeft);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
}

void TForm1::CreateStatusLine() {
  StatusLine = statusBar();
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  btnRegistro = new QPushButton(QStringLiteral("Registro"), StatusLine);
  btnRegistro->setObjectName(QStringLiteral("btnRegistro"));
  btnRegistro->setAutoDefault(true);
  StatusLine->addPermanentWidget(btnRegistro);
  LogWindow1 = new LogWindow(form_.Log(), this);
  connect(btnRegistro, &QPushButton::clicked, LogWindow1, &LogWindow::Open);
}

void TForm1::FocusFirstField() {
  QWidget* page = PgData->currentWidget();
  const std::array<std::pair<QWidget*, QWidget*>, 5> first = {{{TabSheet1, edtSistema},
                                                               {TabSheet2, EdtLib},
                                                               {TabSheet3, edtLibDest},
                                                               {TabSheet4, EdtLibData},
                                                               {TabSheet5, EdtLibSData}}};
  for (const auto& [tab, field] : first) {
    if (tab == page) field->setFocus(Qt::OtherFocusReason);
  }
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
  if (sized_) return;
  sized_ = true;
  const QSize inner = kOuterSize - (frameGeometry().size() - size());
  setMinimumSize(inner);
  resize(inner);
  if (const QScreen* shown_on = screen()) {
    const QRect area = shown_on->availableGeometry();
    const ScreenRect place =
        PlaceInside({kPlace.x(), kPlace.y(), kOuterSize.width(), kOuterSize.height()},
                    {area.x(), area.y(), area.width(), area.height()});
    move(place.left, place.top);
  }
  FocusFirstField();
}

template <typename T>
T* TForm1::Control(std::string_view name) const {
  T* found = findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (found == nullptr) throw std::out_of_range("No control named " + std::string(name));
  return found;
}

std::string TForm1::FieldText(std::string_view control) const {
  QWidget* field = Control<QWidget>(control);
  if (auto* edit = qobject_cast<QLineEdit*>(field)) return CoreText(edit->text());
  if (auto* list = qobject_cast<QPlainTextEdit*>(field)) return CoreText(list->toPlainText());
  throw std::out_of_range("No field named " + std::string(control));
}

void TForm1::SetFieldText(std::string_view control, const std::string& text) {
  QWidget* field = Control<QWidget>(control);
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->setText(WindowText(text));
  } else if (auto* list = qobject_cast<QPlainTextEdit*>(field)) {
    list->setPlainText(WindowText(text));
  } else {
    throw std::out_of_range("No field named " + std::string(control));
  }
}

bool TForm1::IsChecked(std::string_view control) const {
  return Control<QCheckBox>(control)->isChecked();
}

void TForm1::SetChecked(std::string_view control, bool checked) {
  Control<QCheckBox>(control)->setChecked(checked);
}

void TForm1::ShowError(const std::string& text) {
  desktop_.ShowError(this, ProgramTitle(QCoreApplication::applicationFilePath()), WindowText(text));
}

void TForm1::ShowStatus(const std::string& text) {
  StatusLine->showMessage(WindowText(text));
}

std::vector<std::string> TForm1::ChooseFiles() {
  std::vector<std::string> paths;
  for (const QString& path : chooser_.Choose(*OpenDialog1)) {
    paths.push_back(CoreText(QDir::toNativeSeparators(path)));
  }
  return paths;
}

void TForm1::OpenAddress(const std::string& address) {
  desktop_.OpenUrl(QUrl(QString::fromStdString(address)));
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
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

}  // namespace velmora

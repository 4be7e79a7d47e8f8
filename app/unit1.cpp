// Form1: building the tabs, the handlers, the error box and the settings.
#include "app/unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <exception>

#include "app/controls.h"
#include "app/desktop.h"
#include "app/field_text.h"
#include "app/source_file_chooser.h"
#include "app/status_text.h"
#include "operations/data_transfer.h"
#include "operations/get_files.h"
#include "operations/put_files.h"
#include "text/text_rules.h"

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

QPlainTextEdit* AddList(TabPage* page, const char* name, const QRect& place) {
  auto* list = new QPlainTextEdit(page);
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
  page->Place(button, place, anchor);
  return button;
}

TabPage* AddPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* page = new TabPage;
  page->setObjectName(QLatin1String(name));
  tabs->addTab(page, caption);
  return page;
}

QString LinesSummary(const QString& operation, int count, const std::string& where) {
  return QStringLiteral("%1: %2 %3 in %4")
      .arg(operation)
      .arg(count)
      .arg(count == 1 ? QStringLiteral("riga") : QStringLiteral("righe"))
      .arg(WindowText(where));
}

}  // namespace

TForm1::TForm1(std::string work_folder, Desktop& desktop, QWidget* parent)
    : QMainWindow(parent), work_folder_(std::move(work_folder)), desktop_(desktop) {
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

  StatusLine = statusBar();
  StatusLine->setObjectName(QStringLiteral("StatusLine"));

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  SourceFileChooser::SetUp(*OpenDialog1);

  // While an operation waits on the host the window repaints and runs its
  // timers, but leaves user input (and close requests) queued until the
  // operation has ended.
  AS400Connection1.Client().SetIdleHook(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });

  RunHandler([this] { FormCreate(); });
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
  edtFilesDest = AddList(TabSheet3, "edtFilesDest", {0, 72, 274, 224});
  edtFilesDest->setReadOnly(true);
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

void TForm1::FormCreate() {
  LoadSettings(work_folder_, *this);
}

void TForm1::FormClose() {
  if (AS400Connection1.Connected()) AS400Connection1.Disconnect();
  SaveSettings(work_folder_, *this);
}

void TForm1::Button1Click() {
  RunOperation(QStringLiteral("Get Files"), [this] {
    const std::string lib = CoreText(EdtLib->text());
    const std::string file = CoreText(EdtFile->text());
    const GetFilesResult result = GetFiles(AS400Connection1, Login(), work_folder_, lib, file,
                                           FieldLines(*edtMemberList), Status());
    return QStringLiteral("Get Files: %1 %2 in %3")
        .arg(result.member_count)
        .arg(result.member_count == 1 ? QStringLiteral("membro") : QStringLiteral("membri"))
        .arg(WindowText(lib + kPathSeparator + file));
  });
}

// Between files the window handles every pending event, so it repaints and
// answers clicks; an operation such a click starts runs to its end first.
// Once the window has been closed, which also closed the connection, the
// list ends there.
void TForm1::Button2Click() {
  RunOperation(QStringLiteral("Put Files"), [this] {
    const std::string lib = CoreText(edtLibDest->text());
    const std::string file = CoreText(EdtFileDest->text());
    const PutFilesResult result =
        PutFiles(AS400Connection1, Login(), FieldLines(*edtFilesDest), lib, file, Status(), [this] {
          QCoreApplication::processEvents();
          return !closed_;
        });
    const auto count = static_cast<int>(result.members.size());
    return QStringLiteral("Put Files: %1 %2 in %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("membro") : QStringLiteral("membri"))
        .arg(WindowText(lib + "/" + file));
  });
}

void TForm1::Button4Click() {
  RunHandler([this] {
    for (const QString& path : chooser_.Choose(*OpenDialog1)) {
      edtFilesDest->appendPlainText(QDir::toNativeSeparators(path));
    }
  });
}

void TForm1::Button3Click() {
  RunOperation(QStringLiteral("GetData"), [this] {
    const std::string lib = CoreText(EdtLibData->text());
    const std::string file = CoreText(EdtFileData->text());
    const DataTransferResult result =
        GetData(AS400Connection1, Login(), work_folder_, lib, file, Status());
    return LinesSummary(QStringLiteral("GetData"), result.line_count, DataFilePath("", lib, file));
  });
}

void TForm1::Button5Click() {
  RunOperation(QStringLiteral("SetData"), [this] {
    const std::string lib = CoreText(EdtLibSData->text());
    const std::string file = CoreText(EdtFileSData->text());
    const DataTransferResult result =
        SetData(AS400Connection1, Login(), work_folder_, lib, file, Status());
    return LinesSummary(QStringLiteral("SetData"), result.line_count, result.member_path);
  });
}

void TForm1::Label6Click() {
  RunHandler([this] { desktop_.OpenUrl(QUrl(QLatin1String(kHomePage))); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  closed_ = true;
  // The window closes even when the settings cannot be saved, so that an
  // unwritable settings file cannot keep it open.
  RunHandler([this] { FormClose(); });
  event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (sized_) return;
  sized_ = true;
  resize(kOuterSize - (frameGeometry().size() - size()));
}

HostLogin TForm1::Login() const {
  return {CoreText(edtSistema->text()), CoreText(edtUtente->text()), CoreText(edtPassword->text())};
}

ProgressSink TForm1::Status() {
  return [this](const Progress& progress) {
    const QString text = WindowText(StatusText(progress));
    if (IsWarning(progress.step)) warnings_.append(text);
    StatusLine->showMessage(text);
  };
}

void TForm1::RunOperation(const QString& name, const std::function<QString()>& operation) {
  warnings_.clear();
  const auto with_warnings = [this](const QString& text) {
    return warnings_.isEmpty() ? text : text + QStringLiteral(" - ") + warnings_.join(" - ");
  };
  RunHandler([&] {
    try {
      StatusLine->showMessage(with_warnings(operation()));
    } catch (...) {
      StatusLine->showMessage(with_warnings(name + QStringLiteral(": non riuscito")));
      throw;
    }
  });
}

void TForm1::RunHandler(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

void TForm1::ShowError(const std::string& message) {
  desktop_.ShowError(this, ProgramTitle(QCoreApplication::applicationFilePath()),
                     WindowText(MessageForDisplay(message)));
}

std::string TForm1::FieldText(std::string_view key) const {
  return CoreText(SettingsField(key)->text());
}

void TForm1::SetFieldText(std::string_view key, const std::string& text) {
  SettingsField(key)->setText(WindowText(text));
}

QLineEdit* TForm1::SettingsField(std::string_view key) const {
  const std::array<QLineEdit*, kSettingsKeys.size()> fields = {edtSistema, edtUtente,  EdtLib,
                                                               EdtFile,    edtLibDest, EdtFileDest};
  const auto found = std::find(kSettingsKeys.begin(), kSettingsKeys.end(), key);
  return fields.at(static_cast<std::size_t>(found - kSettingsKeys.begin()));
}

}  // namespace velmora

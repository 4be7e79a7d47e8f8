// The main window, Form1, as the Qt view of the form: it creates the five
// tabs with their fields, check boxes and buttons, the status line with its "Registro"
// button and the log window, applies capitals and typing limits, keeps the
// keyboard where users expect it, and forwards every event to the form
// (MainForm), which does the work.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/qt/source_file_chooser.h"
#include "form/form_view.h"
#include "form/main_form.h"
#include "form/window_design.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QSpinBox;
class QStatusBar;
class QTabWidget;

namespace velmora {

class CountedProgressBar;
class CreditLabel;
class Desktop;
class FileListEdit;
class LinkLabel;
class LogWindow;
class TabPage;
class UpperCaseEdit;
class WindowFitter;

class TForm1 : public QMainWindow, private FormView {
  Q_OBJECT

  MainForm form_;

 public:
  // work_folder ends with a path separator; every local file lives under it.
  // Creating the window runs FormCreate; desktop shows its error boxes and
  // opens the home page, and must outlive the window.
  TForm1(std::string work_folder, Desktop& desktop, QWidget* parent = nullptr);
  ~TForm1() override;

  QTabWidget* PgData;

  TabPage* TabSheet1;
  QLabel* Label2;
  UpperCaseEdit* edtSistema;
  QLabel* Label3;
  UpperCaseEdit* edtUtente;
  QLabel* Label4;
  QLineEdit* edtPassword;
  QCheckBox* chkPassivo;
  QCheckBox* chkTLS;
  QLabel* Label13;
  QSpinBox* edtConnessioni;
  QLabel* Label14;
  QComboBox* edtCCSID;
  QCheckBox* chkDateSorgente;
  // The window's menu, opened with the right button on the window or its
  // pages: "Informazioni".
  QAction* actInformazioni;
  CreditLabel* Label6;

  TabPage* TabSheet2;
  QLabel* Label1;
  UpperCaseEdit* EdtLib;
  QLabel* Label5;
  UpperCaseEdit* EdtFile;
  QPlainTextEdit* edtMemberList;
  QPushButton* Button1;
  QPushButton* btnElenca;

  TabPage* TabSheet3;
  QLabel* Label8;
  UpperCaseEdit* edtLibDest;
  QLabel* Label9;
  UpperCaseEdit* EdtFileDest;
  QPushButton* Button4;
  FileListEdit* edtFilesDest;
  QPushButton* Button2;

  TabPage* TabSheet4;
  QLabel* Label7;
  UpperCaseEdit* EdtLibData;
  QLabel* Label10;
  UpperCaseEdit* EdtFileData;
  QLabel* Label15;
  QComboBox* cmbFormato;
  QPushButton* Button3;

  TabPage* TabSheet5;
  QLabel* Label11;
  UpperCaseEdit* EdtLibSData;
  QLabel* Label12;
  UpperCaseEdit* EdtFileSData;
  QLabel* Label16;
  QComboBox* cmbFormatoS;
  QPushButton* Button5;

  QStatusBar* StatusLine;
  CountedProgressBar* prgAvanzamento;
  QPushButton* btnAnnulla;
  LinkLabel* lblCartella;
  QPushButton* btnRiprendi;
  QPushButton* btnRegistro;
  LogWindow* LogWindow1;

  TAS400Connection& AS400Connection1;
  QFileDialog* OpenDialog1;

  MainForm& Form() { return form_; }
  const std::string& WorkFolder() const { return form_.WorkFolder(); }

  void FormCreate() { form_.FormCreate(); }
  void FormClose() { form_.FormClose(); }

 public slots:
  void Button1Click() { form_.Button1Click(); }
  void Button2Click() { form_.Button2Click(); }
  void Button3Click() { form_.Button3Click(); }
  void Button4Click() { form_.Button4Click(); }
  void Button5Click() { form_.Button5Click(); }
  void BtnElencaClick() { form_.BtnElencaClick(); }
  void Label6Click() { form_.Label6Click(); }
  void AboutClick() { form_.AboutClick(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateTabs();
  // The control of spec, created on page and placed there.
  QWidget* CreateControl(const ControlSpec& spec, TabPage* page);
  // The control's events go to the form.
  void Connect(ControlId id, QWidget* control);
  void CreateStatusLine();
  // The first field of the tab shown takes the focus.
  void FocusFirstField();

 public:
  // The control of a page, of kind T; std::out_of_range when it is of
  // another kind.
  template <typename T = QWidget>
  T* Control(ControlId id) const {
    const auto index = static_cast<std::size_t>(&SpecOf(id) - kControls.data());
    T* found = qobject_cast<T*>(controls_[index]);
    if (found == nullptr) throw std::out_of_range("control of another kind");
    return found;
  }

 private:
  std::string FieldText(ControlId control) const override;
  void SetFieldText(ControlId control, const std::string& text) override;
  bool IsChecked(ControlId control) const override;
  void SetChecked(ControlId control, bool checked) override;
  void FocusControl(ControlId control) override;
  void ShowError(const std::string& text) override;
  void ShowWarnings(const std::vector<std::string>& warnings) override;
  void ShowInformation(const std::string& text) override;
  void ShowStatus(const std::string& text) override;
  void ShowProgress(const ProgressBar& bar) override;
  void ShowFolderLink(bool shown) override;
  void ShowResume(bool shown) override;
  std::vector<std::string> ChooseFiles() override;
  std::vector<std::string> ChooseMembers(const std::vector<MemberRow>& rows,
                                         const std::string& subtitle) override;
  void OpenAddress(const std::string& address) override;
  bool OpenFolder(const std::string& folder) override;
  void LetWindowPaint() override;
  void SetBusy(bool busy) override;
  void Close() override;
  void AppendLog(const std::string& line) override;
  ScreenRect WindowPlace() const override;
  void PlaceWindow(const ScreenRect& place) override;

  Desktop& desktop_;
  WindowFitter* fitter_ = nullptr;
  // The pages' controls, in the order of kControls.
  std::array<QWidget*, kControls.size()> controls_{};
  bool shown_ = false;
  SourceFileChooser chooser_;
  // Where the focus was when the window became busy.
  QPointer<QWidget> focus_before_busy_;
};

}  // namespace velmora

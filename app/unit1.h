// The main window, Form1: the five tabs with their fields and buttons, the
// handlers that run the operations, the error box, the status line and the
// settings it loads when it is created and saves when it closes.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>

#include "app/source_file_chooser.h"
#include "host/as400_connection.h"
#include "operations/session.h"
#include "settings/settings.h"

class QCloseEvent;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QStatusBar;
class QTabWidget;

namespace velmora {

class CreditLabel;
class Desktop;
class TabPage;
class UpperCaseEdit;

// The address the credit label opens.
inline constexpr char kHomePage[] = "https://velmora.invalid/";

class TForm1 : public QMainWindow, private SettingsFields {
  Q_OBJECT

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
  CreditLabel* Label6;

  TabPage* TabSheet2;
  QLabel* Label1;
  UpperCaseEdit* EdtLib;
  QLabel* Label5;
  UpperCaseEdit* EdtFile;
  QPlainTextEdit* edtMemberList;
  QPushButton* Button1;

  TabPage* TabSheet3;
  QLabel* Label8;
  UpperCaseEdit* edtLibDest;
  QLabel* Label9;
  UpperCaseEdit* EdtFileDest;
  QPushButton* Button4;
  QPlainTextEdit* edtFilesDest;
  QPushButton* Button2;

  TabPage* TabSheet4;
  QLabel* Label7;
  UpperCaseEdit* EdtLibData;
  QLabel* Label10;
  UpperCaseEdit* EdtFileData;
  QPushButton* Button3;

  TabPage* TabSheet5;
  QLabel* Label11;
  UpperCaseEdit* EdtLibSData;
  QLabel* Label12;
  UpperCaseEdit* EdtFileSData;
  QPushButton* Button5;

  QStatusBar* StatusLine;

  TAS400Connection AS400Connection1;
  QFileDialog* OpenDialog1;

  const std::string& WorkFolder() const { return work_folder_; }

  void FormCreate();
  void FormClose();

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Label6Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateTabs();

  // The host, user and password of the AS400 tab.
  HostLogin Login() const;
  // Feeds the status line, and keeps the warnings for the operation's last
  // word.
  ProgressSink Status();
  // Runs one operation of a handler: operation returns the summary for the
  // status line; a failure is shown in the error box instead. The warnings
  // the operation gave follow the summary, or the failure's mark, so that no
  // later step hides them.
  void RunOperation(const QString& name, const std::function<QString()>& operation);
  // Runs a handler's work; an exception that leaves it is shown.
  void RunHandler(const std::function<void()>& work);
  void ShowError(const std::string& message);

  std::string FieldText(std::string_view key) const override;
  void SetFieldText(std::string_view key, const std::string& text) override;
  QLineEdit* SettingsField(std::string_view key) const;

  std::string work_folder_;
  Desktop& desktop_;
  bool sized_ = false;
  SourceFileChooser chooser_;
  // Set when the window closes; ends the list of a Put Files under way.
  bool closed_ = false;
  // The warnings of the operation under way, as the status line showed them.
  QStringList warnings_;
};

}  // namespace velmora

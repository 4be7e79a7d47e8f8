// The native Windows window, Form1: the tab control with its five pages and
// the controls of the control table, placed for the window's DPI and kept in
// place on resize; the keyboard of a dialog; the status line; the handlers
// that run the operations; and the settings loaded at creation and saved on
// close.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/win32/control_table.h"
#include "app/win32/desktop.h"
#include "host/as400_connection.h"
#include "operations/session.h"
#include "settings/settings.h"

namespace velmora::win32 {

// The address the credit label opens.
inline constexpr char kHomePage[] = "https://velmora.invalid/";

class MainWindow final : private SettingsFields {
 public:
  // work_folder ends with '\'. Creating the window runs FormCreate; desktop
  // shows the error boxes, opens the home page and chooses files, and must
  // outlive the window. destroyed runs when the window has been destroyed
  // (the program ends its message loop there).
  MainWindow(std::string work_folder, Desktop& desktop, std::function<void()> destroyed = {});
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return window_; }
  // The control of that ID or name (a page, the tab control, the status line
  // or a control of the table); nullptr when there is none.
  HWND Control(int id) const;
  HWND Control(std::string_view name) const;

  // A field's text; multi-line fields end their lines with CR LF.
  std::string Text(std::string_view name) const;
  // Puts text into a field as it is: neither capitals nor the typing limit
  // apply to text the program sets.
  void SetText(std::string_view name, const std::string& text);
  std::string StatusText() const;
  int CurrentPage() const;
  void ShowPage(int page);

  // Gives a message of the message loop the keyboard of a dialog: Tab and
  // Shift+Tab between the controls, Enter on a button presses it, Ctrl+Tab
  // and Ctrl+Shift+Tab switch tabs. True when the message was used.
  bool PreTranslate(MSG& message);

  void FormCreate();
  void FormClose();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Label6Click();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // What the pages pass on: commands, colours and the cursor of their controls.
  bool HandleFromPage(HWND page, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

  void CreateControls();
  void ApplyFont();
  void Layout();
  void Command(int id, int code);
  void Close();

  HostLogin Login() const;
  ProgressSink Status();
  void SetStatus(const std::string& text);
  // Runs a handler's work; an exception that leaves it is shown.
  void RunHandler(const std::function<void()>& work);
  void RunOperation(const std::string& name, const std::function<std::string()>& operation);
  void ShowError(const std::string& message);
  // While the host is waited for: paint and timer messages are handled,
  // user input to the window is thrown away.
  void Repaint();

  std::string FieldText(std::string_view key) const override;
  void SetFieldText(std::string_view key, const std::string& text) override;

  std::string work_folder_;
  Desktop& desktop_;
  std::function<void()> destroyed_;
  HWND window_ = nullptr;
  HWND tabs_ = nullptr;
  HWND status_ = nullptr;
  std::array<HWND, kPages.size()> pages_{};
  std::array<HWND, kControls.size()> controls_{};
  HFONT font_ = nullptr;
  HBRUSH face_brush_ = nullptr;
  int dpi_ = 96;
  TAS400Connection AS400Connection1;
};

// Runs the message loop until the program's window has been destroyed.
int RunMessageLoop(MainWindow& window);

}  // namespace velmora::win32

// The native Windows window, Form1, a view of the form: the tab control with
// its five pages and the controls of the control table, placed for the
// window's DPI and kept in place on resize; the keyboard of a dialog; the
// status line with its progress bar, "Annulla", "Apri cartella" or
// "Riprendi" and "Registro"; the Put Files list's menu and
// dropped files. Its events go to the form's handlers.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/caption_font.h"
#include "app/win32/desktop.h"
#include "form/form_view.h"
#include "form/main_form.h"
#include "form/window_design.h"

namespace velmora::win32 {

class LogWindow;

// The ID of a control's window, which its WM_COMMAND messages carry.
inline constexpr int CommandId(ControlId id) {
  return 100 + static_cast<int>(id);
}

// The window menu's "Informazioni", as WM_SYSCOMMAND carries it: below
// 0xF000, where the system's own commands start, with the low four bits
// clear.
inline constexpr UINT kAboutCommand = 0x0010;

class MainWindow final : private FormView {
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
  // The window of a control: a page, the tab control, the status line, a part
  // of the status bar or a control of a page.
  HWND Control(ControlId id) const;
  HWND LogHandle() const;
  LogWindow& LogWindow1() { return *log_; }

  MainForm& Form() { return form_; }
  // A field's text as the form sees it: lines separated by "\n".
  std::string Text(ControlId control) const { return FieldText(control); }
  // Puts text into a field as the program does: neither capitals nor the
  // typing limit apply.
  void SetText(ControlId control, const std::string& text) { SetFieldText(control, text); }
  std::string StatusText() const;
  int CurrentPage() const;
  // Shows the page and gives its first field the focus.
  void ShowPage(int page);

  // Gives a message of the message loop the keyboard of a dialog: Tab and
  // Shift+Tab between the controls (also out of the member list), Enter on a
  // push button presses it, Esc cancels, Ctrl+Tab and Ctrl+Shift+Tab switch
  // tabs. True when the message was used.
  bool PreTranslate(MSG& message);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                   DWORD_PTR self);
  static LRESULT CALLBACK ProgressProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // What the pages pass on: commands, colours and the cursor of their controls.
  bool OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  // The credit labels' blue text and hand cursor.
  bool ColourCredit(HWND control, HDC context, LRESULT& result) const;
  // Whether the status bar's part is shown now.
  bool PartShown(const StatusPartSpec& part) const;

  void CreateControls();
  void ApplyFont();
  void Layout();
  void Command(int id, int code);
  void OnClose();
  // The Put Files list's menu: "Rimuovi" the selected lines, "Svuota" all.
  void ShowFilesMenu(POINT at);
  void AddDroppedFiles(HDROP drop);

  // FormView.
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

  // The progress bar's text and tip.
  void SetCount(const std::string& count);
  // The program's title, from the executable's path.
  static std::string Title();
  // A field of the table; throws std::out_of_range for a control of another kind.
  HWND Field(ControlId control) const;
  // A check box of the table; throws std::out_of_range for a control of another kind.
  HWND CheckBox(ControlId control) const;

  Desktop& desktop_;
  std::function<void()> destroyed_;
  HWND window_ = nullptr;
  HWND tabs_ = nullptr;
  HWND status_ = nullptr;
  // The status bar's parts, in the order of kStatusParts.
  std::array<HWND, kStatusParts.size()> parts_{};
  bool folder_link_ = false;
  bool resume_ = false;
  HWND progress_tip_ = nullptr;
  std::array<HWND, kPages.size()> pages_{};
  // The pages' controls, in the order of kControls.
  std::array<HWND, kControls.size()> controls_{};
  // The arrows of edtConnessioni.
  HWND spin_arrows_ = nullptr;
  HFONT font_ = nullptr;
  // The narrower fonts of the labels that need them.
  std::vector<OwnedFont> caption_fonts_;
  int dpi_ = 96;
  bool busy_ = false;
  HWND focus_before_busy_ = nullptr;
  std::unique_ptr<LogWindow> log_;
  MainForm form_;
};

// Runs the message loop until the program's window has been destroyed.
int RunMessageLoop(MainWindow& window);

}  // namespace velmora::win32

// The log window that the "Registro" button opens: the run's log as the form
// keeps it, growing while it is open, and a "Copia" button that copies it to
// the clipboard. Not modal: the main window stays usable beside it, and it
// first opens beside it.
#pragma once

#include <windows.h>

#include <string>

#include "form/form_log.h"

namespace velmora::win32 {

inline constexpr int kEdtLog = 160;
inline constexpr int kBtnCopy = 161;

class LogWindow {
 public:
  // log must outlive the window; owner is the main window, which the log
  // window stays above.
  LogWindow(const FormLog& log, HWND owner, HFONT font, int dpi);
  ~LogWindow();
  LogWindow(const LogWindow&) = delete;
  LogWindow& operator=(const LogWindow&) = delete;

  HWND Handle() const { return window_; }
  // Fills the window from the log and brings it up.
  void Open();
  // One line more, when the window is open. Lines are added to the edit
  // control a few times a second, in one go: adding to a long text costs the
  // control about as much for one line as for many.
  void Append(const std::string& line);
  // Adds the lines not yet added.
  void Flush();
  // Whether window is the log window or one of its controls.
  bool Holds(HWND window) const;
  // Gives a message of the message loop for the log window the keyboard of
  // a dialog: Esc closes it, Tab moves between the log and "Copia". True
  // when the message was used.
  bool PreTranslate(MSG& message);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Layout();
  void CopyToClipboard() const;

  const FormLog& log_;
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
  HWND copy_ = nullptr;
  HWND owner_;
  int dpi_;
  bool placed_ = false;
  // Lines not yet in the edit control, each ending in CR LF.
  std::string pending_;
};

}  // namespace velmora::win32

// The window as the form sees it. Each window toolkit (the Qt window on
// Linux, the native window on Windows) implements this for its controls;
// the form, its handlers and its wording stay the same for all of them.
#pragma once

#include <string>
#include <vector>

#include "form/window_design.h"

namespace velmora {

// Controls are those of the window's design (window_design.h). Texts are the
// core's 8-bit strings, in the platform's local 8-bit encoding. A control of
// another kind than the call needs is a programming error and throws
// std::out_of_range.
class FormView {
 public:
  // The text of an edit, multi-line field, spin box or combo box; the lines
  // of a multi-line field are separated by "\n".
  virtual std::string FieldText(ControlId control) const = 0;
  // Puts text into the field as the program does: no capitals, no typing
  // limit; "\n" separates the lines of a multi-line field.
  virtual void SetFieldText(ControlId control, const std::string& text) = 0;
  // The checked state of a check box.
  virtual bool IsChecked(ControlId control) const = 0;
  virtual void SetChecked(ControlId control, bool checked) = 0;

  // A modal box over the window with the error icon, one OK button and the
  // program's title.
  virtual void ShowError(const std::string& text) = 0;
  // Replaces the text of the status line.
  virtual void ShowStatus(const std::string& text) = 0;
  // Runs the Put Files file chooser and gives the full paths of the files
  // chosen, with the platform's separators, in the order the chooser gives
  // them; nothing on cancel.
  virtual std::vector<std::string> ChooseFiles() = 0;
  // Asks the desktop to open a web address in the default browser.
  virtual void OpenAddress(const std::string& address) = 0;

  // Called often while an operation waits: the window repaints and runs its
  // timers. User input that arrives meanwhile is discarded, not kept for
  // later; only Esc (MainForm::Cancel) and a
  // close request (MainForm::FormCloseQuery) reach the form.
  virtual void LetWindowPaint() = 0;
  // Busy: the tab pages and their buttons disabled and the wait cursor shown,
  // while the window keeps painting; not busy: all back as before, with the
  // focus where it was.
  virtual void SetBusy(bool busy) = 0;
  // Closes the window as the user would: MainForm::FormCloseQuery and
  // MainForm::FormClose run.
  virtual void Close() = 0;
  // A line has been added to the form's log (MainForm::Log); an open log
  // window shows it.
  virtual void AppendLog(const std::string& line) = 0;

 protected:
  ~FormView() = default;
};

}  // namespace velmora

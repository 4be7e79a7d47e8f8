// The window as the form sees it. Each window toolkit (the Qt window on
// Linux, the native window on Windows) implements this for its controls;
// the form, its handlers and its wording stay the same for all of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "form/member_chooser.h"
#include "form/window_design.h"
#include "form/window_place.h"

namespace velmora {

// How far an operation has come: done of total, in members or bytes; a
// total of 0 when the host does not tell it. text is what the bar says of
// it ("12/40", "40,6 MB di 246 MB, 45,2 MB/s"), the whole of it also the
// bar's tip.
struct ProgressBar {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::string text{};

  bool operator==(const ProgressBar&) const = default;
};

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
  // Shows the control's page and gives the control the focus.
  virtual void FocusControl(ControlId control) = 0;

  // A modal box over the window with the error icon, one OK button and the
  // program's title.
  virtual void ShowError(const std::string& text) = 0;
  // A modal box like the error box, with the warning icon, listing every
  // warning, one a line, scrolling when they do not fit.
  virtual void ShowWarnings(const std::vector<std::string>& warnings) = 0;
  // A modal box like the error box, with the information icon.
  virtual void ShowInformation(const std::string& text) = 0;
  // Replaces the text of the status line; its whole text is also the status
  // line's tooltip, for when it does not fit.
  virtual void ShowStatus(const std::string& text) = 0;
  // The status bar's progress bar, shown while the window is busy.
  virtual void ShowProgress(const ProgressBar& bar) = 0;
  // The status bar's "Apri cartella" link: shown or hidden.
  virtual void ShowFolderLink(bool shown) = 0;
  // The status bar's "Riprendi", in the place of "Apri cartella", which the
  // form never shows with it.
  virtual void ShowResume(bool shown) = 0;
  // Runs the Put Files file chooser and gives the full paths of the files
  // chosen, with the platform's separators, in the order the chooser gives
  // them; nothing on cancel.
  virtual std::vector<std::string> ChooseFiles() = 0;
  // Runs the member chooser, a modal box over the window titled with the
  // program's title, " — " and subtitle ("LIB/FILE — 3 membri"), over rows,
  // the members of a source file in the report's order, and gives the names
  // the user chose, in the chooser's order; nothing on "Annulla".
  virtual std::vector<std::string> ChooseMembers(const std::vector<MemberRow>& rows,
                                                 const std::string& subtitle) = 0;
  // Asks the desktop to open a web address in the default browser.
  virtual void OpenAddress(const std::string& address) = 0;
  // Asks the desktop's shell to open a local folder (full path); false when
  // the system says it could not.
  virtual bool OpenFolder(const std::string& folder) = 0;

  // Called often while an operation waits: the window repaints and runs its
  // timers. User input that arrives meanwhile is discarded, not kept for
  // later; only Esc and the status bar's "Annulla" (MainForm::Cancel) and a
  // close request (MainForm::FormCloseQuery) reach the form.
  virtual void LetWindowPaint() = 0;
  // Busy: every field and button drawn disabled, the progress bar and
  // "Annulla" shown and the wait cursor shown, while the window keeps
  // painting; not busy: all back as before, with the focus where it was.
  virtual void SetBusy(bool busy) = 0;
  // Closes the window as the user would: MainForm::FormCloseQuery and
  // MainForm::FormClose run.
  virtual void Close() = 0;
  // A line has been added to the form's log (MainForm::Log); an open log
  // window shows it.
  virtual void AppendLog(const std::string& line) = 0;
  // The window's outer place and size on the screen, frame included, in the
  // screen's own units, as it is when neither maximised nor minimised.
  virtual ScreenRect WindowPlace() const = 0;
  // Gives the window, not yet shown, the place and size it had when it last
  // closed, moved inside its screen's available area (which may have
  // changed since) and no smaller than designed.
  virtual void PlaceWindow(const ScreenRect& place) = 0;

 protected:
  ~FormView() = default;
};

}  // namespace velmora

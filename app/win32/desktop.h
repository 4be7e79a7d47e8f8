// What the native window asks of Windows beyond its own controls: the error
// box, the shell's "open" of a web address and the Put Files file chooser,
// behind an interface that tests replace to record them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace velmora::win32 {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // A modal box over owner with the error icon and one OK button.
  virtual void ShowError(HWND owner, const std::string& title, const std::string& text) = 0;
  // A modal box over owner with the information icon and one OK button.
  virtual void ShowInformation(HWND owner, const std::string& title, const std::string& text) = 0;
  // A modal box over owner with the warning icon, the warnings in a field
  // that wraps them at its width, one a paragraph, and scrolls when they do
  // not fit; OK, and "Copia", which copies them one a line.
  virtual void ShowWarnings(HWND owner, const std::string& title,
                            const std::vector<std::string>& warnings) = 0;
  virtual void OpenUrl(const std::string& url) = 0;
  // The shell's "open" of a local folder: the file manager shows it; false
  // when the shell says it could not.
  virtual bool OpenFolder(const std::string& folder) = 0;
  // The full paths of the files the user chose, in the order the system
  // gives them; nothing on cancel.
  virtual std::vector<std::string> ChooseFiles(HWND owner) = 0;
};

// The warnings box's field and its "Copia" button.
inline constexpr int kWarningsList = 10;
inline constexpr int kWarningsCopy = 11;

// The patterns of the "File Sorgente" filter.
inline constexpr char kSourcePatterns[] =
    "*.CLP;*.CLLE;*.PF;*.RPGLE;*.CL;*.LF;*.RPG;*.CMD;*.PNLGRP;*.REXX;*.SQLRPGLE;*.SQLRPG;*.BND;"
    "*.DSPF;*.PRTF;";
// The chooser's room for the names of one choice, in characters.
inline constexpr std::size_t kChoiceNameRoom = 65519;

// The full paths in a multiple-choice answer of GetOpenFileName: one full
// path, or the folder followed by the file names, each ended by a NUL, with
// a final NUL.
std::vector<std::string> ChosenPaths(const char* answer);

// The program's icon, IDI_ICON1 of its resources; nullptr without one.
HICON ProgramIcon(bool small);

class SystemDesktop final : public Desktop {
 public:
  void ShowError(HWND owner, const std::string& title, const std::string& text) override;
  void ShowInformation(HWND owner, const std::string& title, const std::string& text) override;
  void ShowWarnings(HWND owner, const std::string& title,
                    const std::vector<std::string>& warnings) override;
  void OpenUrl(const std::string& url) override;
  bool OpenFolder(const std::string& folder) override;
  std::vector<std::string> ChooseFiles(HWND owner) override;

 private:
  // A later opening starts on the first file chosen the time before.
  std::string first_chosen_;
};

}  // namespace velmora::win32

// The file chooser of the Put Files tab: one filter of source file patterns
// that ignores the letter case of extensions, several files at once, and a
// later opening that starts on the first file chosen the time before.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;

namespace velmora {

// The patterns of the "File Sorgente" filter, as the chooser lists them.
inline constexpr char kSourcePatterns[] =
    "*.CLP;*.CLLE;*.PF;*.RPGLE;*.CL;*.LF;*.RPG;*.CMD;*.PNLGRP;*.REXX;*.SQLRPGLE;*.SQLRPG;*.BND;"
    "*.DSPF;*.PRTF;";

// The room the chooser has for the names of one choice: the folder once and
// each file name, every one followed by a NUL, and a final NUL.
inline constexpr qsizetype kChoiceNameRoom = 65519;

// Whether the names of paths, files of one folder, fit kChoiceNameRoom.
bool ChoiceFits(const QStringList& paths);

class SourceFileChooser {
 public:
  // Gives dialog the filter and the options of the chooser. The dialog is
  // Qt's own on every platform, so that the filter behaves the same
  // everywhere and tests can drive it.
  static void SetUp(QFileDialog& dialog);

  // Runs dialog and returns the full paths of the chosen files in the order
  // the dialog gives them; nothing on cancel, and nothing, without a
  // message, for a choice whose names do not fit.
  QStringList Choose(QFileDialog& dialog);

 private:
  QString first_chosen_;
};

}  // namespace velmora

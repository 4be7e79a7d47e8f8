// The Put Files file chooser.
#include "app/qt/source_file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace velmora {

bool ChoiceFits(const QStringList& paths) {
  if (paths.isEmpty()) return true;
  qsizetype size = QFileInfo(paths.first()).absolutePath().size() + 1 + 1;
  for (const QString& path : paths) size += QFileInfo(path).fileName().size() + 1;
  return size <= kChoiceNameRoom;
}

void SourceFileChooser::SetUp(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  // Before the name filter, which the dialog matches with this case rule.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  const QStringList patterns =
      QString::fromLatin1(kSourcePatterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  dialog.setNameFilter(QStringLiteral("File Sorgente (%1)").arg(patterns.join(QLatin1Char(' '))));
}

QStringList SourceFileChooser::Choose(QFileDialog& dialog) {
  if (!first_chosen_.isEmpty()) dialog.selectFile(first_chosen_);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || !ChoiceFits(chosen)) return {};
  first_chosen_ = chosen.first();
  return chosen;
}

}  // namespace velmora

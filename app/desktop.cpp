// The error box and the browser of the running desktop.
#include "app/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

namespace velmora {

void SystemDesktop::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

void SystemDesktop::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

QString ProgramTitle(const QString& executable_path) {
  const QString name = QFileInfo(executable_path).fileName();
  const QString stem = name.left(name.indexOf(QLatin1Char('.')));
  return stem.left(1) + stem.mid(1).toLower();
}

}  // namespace velmora

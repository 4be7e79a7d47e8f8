// The error box and the browser of the running desktop.
#include "app/desktop.h"

#include <QDesktopServices>
#include <QMessageBox>

#include "app/field_text.h"
#include "form/window_design.h"

namespace velmora {

void SystemDesktop::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

void SystemDesktop::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

QString ProgramTitle(const QString& executable_path) {
  return WindowText(ProgramTitle(CoreText(executable_path)));
}

}  // namespace velmora

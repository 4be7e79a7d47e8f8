// The error box and the browser of the running desktop.
#include "app/qt/desktop.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "app/qt/field_text.h"
#include "form/window_design.h"

namespace velmora {

void SystemDesktop::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

void SystemDesktop::ShowWarnings(QWidget* owner, const QString& caption,
                                 const QStringList& warnings) {
  QDialog box(owner);
  box.setObjectName(QStringLiteral("WarningsBox"));
  box.setWindowTitle(caption);
  auto* icon = new QLabel(&box);
  icon->setObjectName(QStringLiteral("icon"));
  const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  auto* list = new QPlainTextEdit(warnings.join(QLatin1Char('\n')), &box);
  list->setObjectName(QStringLiteral("warnings"));
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(list);
  auto* layout = new QVBoxLayout(&box);
  layout->addLayout(row);
  layout->addWidget(buttons);
  box.resize(480, 220);
  box.exec();
}

bool SystemDesktop::OpenUrl(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

QString ProgramTitle(const QString& executable_path) {
  return WindowText(ProgramTitle(CoreText(executable_path)));
}

}  // namespace velmora

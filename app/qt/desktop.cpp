// The error box and the browser of the running desktop.
#include "app/qt/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/qt/field_text.h"
#include "form/window_design.h"

namespace velmora {

void SystemDesktop::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

void SystemDesktop::ShowInformation(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

// Each warning a paragraph, wrapped at the box's width, with a little room
// after it so that where one ends shows; "Copia" copies them one a line.
void SystemDesktop::ShowWarnings(QWidget* owner, const QString& caption,
                                 const QStringList& warnings) {
  QDialog box(owner);
  box.setObjectName(QStringLiteral("WarningsBox"));
  box.setWindowTitle(caption);
  auto* icon = new QLabel(&box);
  icon->setObjectName(QStringLiteral("icon"));
  const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  auto* list = new QTextEdit(&box);
  list->setObjectName(QStringLiteral("warnings"));
  list->setReadOnly(true);
  list->setLineWrapMode(QTextEdit::WidgetWidth);
  list->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  list->setPlainText(warnings.join(QLatin1Char('\n')));
  QTextBlockFormat paragraph;
  paragraph.setBottomMargin(list->fontMetrics().height() / 2.0);
  QTextCursor all(list->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(paragraph);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QPushButton* copy = buttons->addButton(QStringLiteral("Copia"), QDialogButtonBox::ActionRole);
  QObject::connect(copy, &QPushButton::clicked, &box, [&warnings] {
    QApplication::clipboard()->setText(warnings.join(QLatin1Char('\n')));
  });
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

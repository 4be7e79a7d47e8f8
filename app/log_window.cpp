// The log window.
#include "app/log_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/field_text.h"
#include "form/form_log.h"

namespace velmora {

LogWindow::LogWindow(const FormLog& log, QWidget* parent) : QWidget(parent, Qt::Window), log_(log) {
  setObjectName(QStringLiteral("LogWindow"));
  setWindowTitle(QStringLiteral("Registro"));
  edtLog = new QPlainTextEdit(this);
  edtLog->setObjectName(QStringLiteral("edtLog"));
  edtLog->setReadOnly(true);
  edtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  edtLog->setMaximumBlockCount(static_cast<int>(FormLog::kMaxLines));
  edtLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  btnCopy = new QPushButton(QStringLiteral("Copia"), this);
  btnCopy->setObjectName(QStringLiteral("btnCopy"));
  btnCopy->setAutoDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edtLog);
  layout->addWidget(btnCopy, 0, Qt::AlignRight);
  resize(560, 320);
  connect(btnCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(WindowText(log_.Text())); });
}

void LogWindow::Open() {
  if (!isVisible()) {
    QString text;
    for (const std::string& line : log_.Lines()) {
      if (!text.isEmpty()) text += QLatin1Char('\n');
      text += WindowText(line);
    }
    edtLog->setPlainText(text);
    edtLog->moveCursor(QTextCursor::End);
  }
  show();
  raise();
  activateWindow();
}

void LogWindow::Append(const std::string& line) {
  if (isVisible()) edtLog->appendPlainText(WindowText(line));
}

}  // namespace velmora

// The log window.
#include "app/qt/log_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/qt/field_text.h"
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
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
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
    // At the start of the last line: the end of a long one would scroll the
    // time column out of sight.
    QTextCursor last(edtLog->document());
    last.movePosition(QTextCursor::End);
    last.movePosition(QTextCursor::StartOfBlock);
    edtLog->setTextCursor(last);
  }
  show();
  edtLog->horizontalScrollBar()->setValue(0);
  edtLog->verticalScrollBar()->setValue(edtLog->verticalScrollBar()->maximum());
  raise();
  activateWindow();
}

void LogWindow::Append(const std::string& line) {
  if (!isVisible()) return;
  QScrollBar* down = edtLog->verticalScrollBar();
  QScrollBar* across = edtLog->horizontalScrollBar();
  const bool following = down->value() == down->maximum();
  const int up = down->value();
  const int left = across->value();
  // Added at the end without moving the user's cursor or selection.
  QTextCursor end(edtLog->document());
  end.movePosition(QTextCursor::End);
  if (!edtLog->document()->isEmpty()) end.insertBlock();
  end.insertText(WindowText(line));
  down->setValue(following ? down->maximum() : up);
  across->setValue(left);
}

}  // namespace velmora

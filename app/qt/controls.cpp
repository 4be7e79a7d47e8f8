// The capitals edit, the credit label and the link, the counted progress
// bar, the Put Files list and the anchoring tab page.
#include "app/qt/controls.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextBlock>
#include <QUrl>
#include <algorithm>

namespace velmora {

MendedEdit MendUserEdit(const QString& before, const QString& after, int cursor, int limit) {
  // The edit replaced one stretch of before: what follows the cursor is the
  // unchanged tail, what precedes the stretch the unchanged head.
  const int shorter = static_cast<int>(std::min(before.size(), after.size()));
  int tail = 0;
  while (tail < shorter && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  tail = std::clamp(static_cast<int>(after.size()) - cursor, 0, tail);
  int head = 0;
  while (head < shorter - tail && before[head] == after[head]) ++head;

  QString inserted = after.mid(head, after.size() - tail - head);
  // What the edit kept of before is head and tail.
  if (limit > 0) inserted.truncate(std::max(0, limit - head - tail));
  for (QChar& character : inserted) character = character.toUpper();
  return {after.left(head) + inserted + after.right(tail),
          head + static_cast<int>(inserted.size())};
}

UpperCaseEdit::UpperCaseEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { before_ = text(); });
  connect(this, &QLineEdit::textEdited, this, &UpperCaseEdit::MendEdit);
}

void UpperCaseEdit::MendEdit() {
  const MendedEdit mended = MendUserEdit(before_, text(), cursorPosition(), typing_limit_);
  if (mended.text == text()) return;
  setText(mended.text);
  setCursorPosition(mended.cursor);
}

void CreditLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    event->accept();
  } else {
    QLabel::mousePressEvent(event);
  }
}

void CreditLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  } else {
    QLabel::mouseReleaseEvent(event);
  }
}

LinkLabel::LinkLabel(const QString& caption, QWidget* parent) : CreditLabel(caption, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      emit clicked();
      event->accept();
      return;
    default:
      CreditLabel::keyPressEvent(event);
  }
}

void LinkLabel::paintEvent(QPaintEvent* event) {
  CreditLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

CountedProgressBar::CountedProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
}

void CountedProgressBar::SetCount(const QString& count) {
  count_ = count;
  setToolTip(count);
  update();
}

QString CountedProgressBar::text() const {
  const int margin = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
  return fontMetrics().elidedText(count_, Qt::ElideRight, std::max(0, width() - margin));
}

FileListEdit::FileListEdit(QWidget* parent)
    : QPlainTextEdit(parent),
      RemoveAction(new QAction(QStringLiteral("Rimuovi"), this)),
      ClearAction(new QAction(QStringLiteral("Svuota"), this)) {
  setReadOnly(true);
  setAcceptDrops(true);
  connect(RemoveAction, &QAction::triggered, this, [this] {
    const auto [first, last] = SelectedLines();
    emit removeLines(first, last);
  });
  connect(ClearAction, &QAction::triggered, this, &FileListEdit::clearLines);
}

std::pair<int, int> FileListEdit::SelectedLines() const {
  const QTextCursor cursor = textCursor();
  const QTextBlock first = document()->findBlock(cursor.selectionStart());
  QTextBlock last = document()->findBlock(cursor.selectionEnd());
  if (cursor.hasSelection() && last != first && cursor.selectionEnd() == last.position()) {
    last = last.previous();
  }
  return {first.blockNumber(), last.blockNumber()};
}

void FileListEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  RemoveAction->setEnabled(!document()->isEmpty());
  ClearAction->setEnabled(!document()->isEmpty());
  menu.addAction(RemoveAction);
  menu.addAction(ClearAction);
  menu.exec(event->globalPos());
}

QStringList DroppedFiles(const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

// The read-only edit would refuse drops; files are taken whole instead.
void FileListEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(*event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FileListEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedFiles(*event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FileListEdit::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedFiles(*event->mimeData());
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit filesDropped(paths);
}

void TabPage::Place(QWidget* control, const ControlSpec& spec) {
  placed_.push_back({control, &spec});
  Apply(placed_.back());
}

void TabPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Placed& placed : placed_) Apply(placed);
}

void TabPage::Apply(const Placed& placed) const {
  // Qt scales for the display itself: places are in its 96 DPI pixels.
  const QSize text = qobject_cast<const QLabel*>(placed.control) != nullptr
                         ? placed.control->sizeHint()
                         : QSize(0, 0);
  const PixelRect place =
      PlaceOnPage(*placed.spec, width(), height(), 96, text.width(), text.height());
  placed.control->setGeometry(place.x, place.y, place.width, place.height);
}

NarrowTabsStyle::NarrowTabsStyle() : QProxyStyle(QApplication::style()->name()) {}

int NarrowTabsStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
  const int size = QProxyStyle::pixelMetric(metric, option, widget);
  return metric == PM_TabBarTabHSpace ? size / 2 : size;
}

}  // namespace velmora

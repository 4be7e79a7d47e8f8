// The window's own kinds of control: single-line edits that turn typed and
// pasted letters into capitals, the clickable credit label and the link that
// Tab reaches, the progress bar that says how far in words, the Put Files
// list that takes dropped files and has its own menu, the tab page
// that keeps its controls at the places they were designed for while the
// window is resized, and the style of the tab captions.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

#include "form/window_design.h"

class QMimeData;

namespace velmora {

// Letters the user types or pastes become capitals, and with a typing limit
// an edit inserts only as much as fits under it. Text the program puts in
// with setText is kept as it is, also when it is longer than the limit.
class UpperCaseEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit UpperCaseEdit(QWidget* parent);

  // 0: no limit.
  void SetTypingLimit(int limit) { typing_limit_ = limit; }
  int TypingLimit() const { return typing_limit_; }

 private:
  void MendEdit();

  int typing_limit_ = 0;
  QString before_;
};

// A label that reports a left-button click released over it.
class CreditLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A clickable label that Tab reaches: Enter or Space presses it as a click
// does, and it shows a focus frame while it has the focus.
class LinkLabel : public CreditLabel {
  Q_OBJECT

 public:
  LinkLabel(const QString& caption, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// A progress bar that says how far in words: the whole text is its tip, and
// as much as fits its width is drawn on it, cut with an ellipsis.
class CountedProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit CountedProgressBar(QWidget* parent);

  void SetCount(const QString& count);
  QString text() const override;

 private:
  QString count_;
};

// The list of files to send: read-only to typing; files dropped on it from
// the desktop's file manager are reported, and its context menu offers
// RemoveAction ("Rimuovi", the lines the selection touches, or the cursor's)
// and ClearAction ("Svuota", every line).
class FileListEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit FileListEdit(QWidget* parent);

  QAction* RemoveAction;
  QAction* ClearAction;

  // The first and last line (from 0) that the selection touches; a selection
  // that ends at the start of a line leaves that line out.
  std::pair<int, int> SelectedLines() const;

 signals:
  void filesDropped(const QStringList& paths);
  void removeLines(int first, int last);
  void clearLines();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The local files among dropped addresses, in their order.
QStringList DroppedFiles(const QMimeData& data);

// The text after a user's edit, mended: the characters the edit inserted in
// place of what it removed are turned into capitals and, with a limit, cut
// to the room left under it. cursor is where the edit left the cursor, at
// the end of what it inserted.
struct MendedEdit {
  QString text;
  int cursor = 0;
};
MendedEdit MendUserEdit(const QString& before, const QString& after, int cursor, int limit);

// A tab page whose controls are placed by the window's design, for a page
// of kDesignSize. When the page is larger or smaller, controls kept at the
// bottom move with its bottom edge, stretched ones widen with it and growing
// ones change both width and height (PlaceOnPage).
class TabPage : public QWidget {
  Q_OBJECT

 public:
  // The page's size in the layout the places were drawn for.
  static constexpr QSize kDesignSize{kPageDesignWidth, kPageDesignHeight};

  using QWidget::QWidget;

  // control placed as spec designs it; a label without a size takes its
  // text's own size.
  void Place(QWidget* control, const ControlSpec& spec);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placed {
    QWidget* control;
    const ControlSpec* spec;
  };
  void Apply(const Placed& placed) const;

  std::vector<Placed> placed_;
};

// The application's style with tab captions padded as narrowly as the
// Windows tab control pads them, so that the five tabs fit the window's
// designed width.
class NarrowTabsStyle : public QProxyStyle {
  Q_OBJECT

 public:
  NarrowTabsStyle();

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
};

}  // namespace velmora

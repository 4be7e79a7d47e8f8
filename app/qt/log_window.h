// The log window that the "Registro" button opens: the run's log as the
// form keeps it, growing while it is open, and a button that copies it.
// Not modal: the main window stays usable beside it. It opens on the last
// lines with the time column in sight, follows new lines unless the user
// has scrolled up, and Esc closes it.
#pragma once

#include <QWidget>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace velmora {

class FormLog;

class LogWindow : public QWidget {
  Q_OBJECT

 public:
  // log must outlive the window.
  LogWindow(const FormLog& log, QWidget* parent);

  QPlainTextEdit* edtLog;
  QPushButton* btnCopy;

  // Fills the window from the log and brings it up.
  void Open();
  // One line more, when the window is open.
  void Append(const std::string& line);

 private:
  const FormLog& log_;
};

}  // namespace velmora

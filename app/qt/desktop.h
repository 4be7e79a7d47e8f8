// What the window asks of the desktop: the error box and the default
// browser, behind an interface that tests replace; and the program's title.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace velmora {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // A modal box over owner with the error icon and one OK button.
  virtual void ShowError(QWidget* owner, const QString& caption, const QString& text) = 0;
  // A modal box over owner with the information icon and one OK button.
  virtual void ShowInformation(QWidget* owner, const QString& caption, const QString& text) = 0;
  // A modal box over owner with the warning icon, the warnings in a field
  // that wraps them at its width, one a paragraph, and scrolls when they do
  // not fit; OK, and "Copia", which copies them one a line.
  virtual void ShowWarnings(QWidget* owner, const QString& caption,
                            const QStringList& warnings) = 0;
  // Opens a web address in the default browser, or a local folder in the
  // file manager; false when the desktop has nothing to open it with.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

class SystemDesktop final : public Desktop {
 public:
  void ShowError(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowInformation(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowWarnings(QWidget* owner, const QString& caption, const QStringList& warnings) override;
  bool OpenUrl(const QUrl& url) override;
};

// The program's title (velmora::ProgramTitle) for the executable's path.
QString ProgramTitle(const QString& executable_path);

}  // namespace velmora

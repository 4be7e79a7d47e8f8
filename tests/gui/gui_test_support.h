// What the window's tests share: the application object for the whole test
// program, a desktop that records error and warning boxes and opened addresses instead
// of showing them, and a recorder of the status line's messages.
#pragma once

#include <QObject>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/qt/desktop.h"

namespace velmora::testing {

class RecordingDesktop final : public Desktop {
 public:
  struct ShownError {
    QString caption;
    QString text;
  };

  void ShowError(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowInformation(QWidget*, const QString& caption, const QString& text) override {
    informations.push_back({caption, text});
  }
  void ShowWarnings(QWidget*, const QString& caption, const QStringList& lines) override {
    warnings.push_back({caption, lines});
  }
  bool OpenUrl(const QUrl& url) override {
    urls.push_back(url);
    return opens;
  }

  QStringList ErrorTexts() const;

  struct ShownWarnings {
    QString caption;
    QStringList lines;
  };

  std::vector<ShownError> errors;
  std::vector<ShownError> informations;
  std::vector<ShownWarnings> warnings;
  std::vector<QUrl> urls;
  // What OpenUrl answers: whether the desktop had something to open with.
  bool opens = true;
  // Called when an error is shown, where the box would be open.
  std::function<void()> on_error;
};

// The line a window's close writes into Velmora.ini for its place:
// "Finestra=left,top,width,height", frame included.
std::string PlaceLine(const QWidget& window);

// Every message the status line shows from its creation on.
class StatusRecorder {
 public:
  explicit StatusRecorder(QStatusBar* status);
  ~StatusRecorder();
  StatusRecorder(const StatusRecorder&) = delete;
  StatusRecorder& operator=(const StatusRecorder&) = delete;

  QStringList messages;

 private:
  QMetaObject::Connection connection_;
};

}  // namespace velmora::testing

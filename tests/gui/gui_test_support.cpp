// The QApplication of a window test program, made before the first test and
// destroyed after the last, and the recorders.
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace velmora::testing {
namespace {

class QtEnvironment final : public ::testing::Environment {
 public:
  // QApplication keeps references to argc and argv, so both are members here and outlive it:
  // application_ is reset in TearDown, and as the last member it would also be destroyed first.
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "velmora_gui";
  // argv is null-terminated and points at name_, a writable buffer, since QApplication takes
  // non-const char*.
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// Registering at static initialisation puts the environment in place before RUN_ALL_TESTS. Google
// Test takes ownership of the pointer, and the variable exists only for this side effect.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// Records the error instead of showing it, then runs the optional on_error hook, which lets a test
// act at the moment the error would appear.
void RecordingDesktop::ShowError(QWidget*, const QString& caption, const QString& text) {
  errors.push_back({caption, text});
  if (on_error) on_error();
}

// Only the texts, in the order the errors were shown, without their captions.
QStringList RecordingDesktop::ErrorTexts() const {
  QStringList texts;
  for (const ShownError& error : errors) texts << error.text;
  return texts;
}

// frameGeometry includes the window frame, so the position is that of the outer frame. The output
// is one CRLF-ended settings line, such as "Finestra=10,20,640,480\r\n".
std::string PlaceLine(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  return "Finestra=" + std::to_string(outer.x()) + "," + std::to_string(outer.y()) + "," +
         std::to_string(outer.width()) + "," + std::to_string(outer.height()) + "\r\n";
}

// Every message the status bar shows, including the empty one when it clears, is appended to
// messages.
StatusRecorder::StatusRecorder(QStatusBar* status)
    : connection_(QObject::connect(status, &QStatusBar::messageChanged,
                                   [this](const QString& message) { messages << message; })) {}

// The lambda captures this, so the connection is cut here to keep a status bar that outlives the
// recorder from writing into it.
StatusRecorder::~StatusRecorder() {
  QObject::disconnect(connection_);
}

}  // namespace velmora::testing

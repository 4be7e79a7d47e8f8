// Form1 fitted to its screen as the available area changes, and left where
// the user moved or resized it: the platform window is moved as a window
// manager moves it for the user, and the screen's available area is changed
// as a panel that appears or goes changes it.
#include <gtest/gtest.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <QCoreApplication>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include "app/qt/unit1.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::RecordingDesktop;
using testing::TempDir;

class WindowFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(form.frameGeometry(), QRect(373, 247, 291, 385));
  }
  // The screen is shared by the program's tests.
  void TearDown() override { SetArea(screen_.geometry()); }

  void SetArea(const QRect& area) {
    QWindowSystemInterface::handleScreenGeometryChange(&screen_, screen_.geometry(), area);
    QCoreApplication::processEvents();
  }
  // geometry is the window's, without its frame.
  void ByUser(const QRect& geometry) {
    form.windowHandle()->handle()->setGeometry(geometry);
    QCoreApplication::processEvents();
  }

  TempDir work;
  RecordingDesktop desktop;
  TForm1 form{work.Path(), desktop};
  QScreen& screen_ = *form.screen();
};

TEST_F(WindowFitTest, AWindowLeftAtItsPlaceFollowsTheAreaFromItsDesignedPlace) {
  SetArea({0, 0, 640, 420});
  EXPECT_EQ(form.frameGeometry(), QRect(349, 35, 291, 385));
  SetArea(screen_.geometry());
  EXPECT_EQ(form.frameGeometry(), QRect(373, 247, 291, 385));
}

TEST_F(WindowFitTest, AWindowTheUserMovedStaysThereUntilTheAreaNoLongerHoldsIt) {
  const QSize size = form.size();
  ByUser({{600, 500}, size});
  SetArea({0, 0, 1280, 900});
  EXPECT_EQ(form.geometry(), QRect({600, 500}, size));
  SetArea({0, 0, 800, 700});
  EXPECT_EQ(form.frameGeometry(), QRect(509, 315, 291, 385));
  // Moved partly off the screen, the window is not pulled back while the
  // user moves it.
  ByUser({{1100, 40}, size});
  EXPECT_EQ(form.geometry(), QRect({1100, 40}, size));
  SetArea(screen_.geometry());
  EXPECT_EQ(form.frameGeometry(), QRect(989, 38, 291, 385));
}

TEST_F(WindowFitTest, AWindowTheUserResizedKeepsItsSize) {
  const QRect resized(form.geometry().topLeft(), QSize(400, 450));
  ByUser(resized);
  SetArea({0, 0, 1280, 1000});
  EXPECT_EQ(form.geometry(), resized);
  SetArea({0, 0, 1280, 700});
  const QRect frame = form.frameGeometry();
  EXPECT_EQ(form.size(), resized.size());
  EXPECT_EQ(frame.bottom(), 699);
  EXPECT_EQ(frame.left(), 373);
}

}  // namespace
}  // namespace velmora

// Keeps a main window at its designed outer size and place, frame included,
// inside its screen's available area while the window manager's frame, the
// window's place and the area become known or change: under X11 the frame's
// extents arrive after the window is mapped, at times after it was first
// exposed. Once the user moved or resized the window, it stays where the user
// put it while it lies inside the area.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <cstdint>
#include <vector>

#include "form/window_place.h"

class QScreen;
class QWidget;

namespace velmora {

class WindowFitter final : public QObject, private QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Gives window its designed place and outer size, and fits it from its
  // first show on. The fitter is window's child.
  WindowFitter(QWidget& window, const ScreenRect& designed);

  // Before the window is shown: the place and outer size it had when it last
  // closed take the designed ones' place; the designed size stays the
  // smallest.
  void Restore(const ScreenRect& outer);
  // The window's outer place and size, frame included, as it is when
  // neither maximised nor minimised.
  ScreenRect OuterPlace() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
  // Starts following the native window, its screen and that screen's area.
  void Watch();
  void WatchArea(QScreen* screen);
  // The window moved or was resized, by the fit, the window manager or the
  // user.
  void Seen();
  void Fit();
  void Remember(const QRect& geometry);

  QWidget& window_;
  ScreenRect designed_;
  // The designed outer size, the smallest the window is given.
  const ScreenRect smallest_;
  // The geometries, frame excluded, that the window was given, the last one
  // last: the window manager reports each one, at times after a later one
  // was asked for, and a geometry among them is not the user's.
  std::vector<QRect> requested_;
  // The window was exposed, and after that was seen at the last geometry it
  // was given: from then on a place or a size that it was not given is the
  // user's, and stays the user's when the fit moves the window inside.
  bool exposed_ = false;
  bool placed_ = false;
  bool user_moved_ = false;
  bool user_resized_ = false;
  bool watching_ = false;
  QMetaObject::Connection area_changed_;
  // The X atom _NET_FRAME_EXTENTS; none off X11.
  std::uint32_t frame_extents_atom_ = 0;
};

}  // namespace velmora

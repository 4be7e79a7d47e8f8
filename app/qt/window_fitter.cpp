// The main window's fit to its screen under a window manager.
#include "app/qt/window_fitter.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace velmora {
namespace {

// Enough for the geometries still on their way from the window manager.
constexpr std::size_t kRememberedGeometries = 8;

ScreenRect Rect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// At a fractional display scale the frame's edges are rounded to whole
// device pixels, which may take them a logical pixel further out.
ScreenRect AvailableArea(const QScreen& screen) {
  const qreal ratio = screen.devicePixelRatio();
  const int slack = std::trunc(ratio) == ratio ? 0 : 1;
  return Rect(screen.availableGeometry().adjusted(slack, slack, -slack, -slack));
}

// The window manager sets _NET_FRAME_EXTENTS on the window once it has framed
// it, and again when the frame changes; Qt reads it anew at the next question
// for the frame, but tells the window nothing.
std::uint32_t FrameExtentsAtom() {
  // The offscreen platform answers for X11 too, without a connection.
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return XCB_ATOM_NONE;
  constexpr std::string_view kName = "_NET_FRAME_EXTENTS";
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(kName.size()), kName.data());
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  if (!reply) return XCB_ATOM_NONE;
  return reply->atom;
}

}  // namespace

WindowFitter::WindowFitter(QWidget& window, const ScreenRect& designed)
    : QObject(&window), window_(window), designed_(designed), smallest_(designed) {
  window_.setGeometry(designed.left, designed.top, designed.width, designed.height);
  requested_.push_back(window_.geometry());
  window_.installEventFilter(this);
  frame_extents_atom_ = FrameExtentsAtom();
  if (frame_extents_atom_ != XCB_ATOM_NONE)
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void WindowFitter::Restore(const ScreenRect& outer) {
  designed_ = {outer.left, outer.top, std::max(outer.width, smallest_.width),
               std::max(outer.height, smallest_.height)};
  window_.setGeometry(designed_.left, designed_.top, designed_.width, designed_.height);
  requested_.push_back(window_.geometry());
}

ScreenRect WindowFitter::OuterPlace() const {
  const QWindow* native = window_.windowHandle();
  const QMargins frame = native != nullptr ? native->frameMargins() : QMargins();
  const QRect normal = window_.isMaximized() || window_.isMinimized() || window_.isFullScreen()
                           ? window_.normalGeometry()
                           : window_.geometry();
  return Rect(normal.marginsAdded(frame));
}

bool WindowFitter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::Show:
        Watch();
        Fit();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        Seen();
        break;
      default:
        break;
    }
  } else if (event->type() == QEvent::Expose && window_.windowHandle()->isExposed()) {
    // Delivered after the geometries the window had before it was mapped, so
    // that none of these counts as the user's.
    exposed_ = true;
    Seen();
  }
  return false;
}

// Called before Qt itself handles the event: the fit waits until Qt has seen
// that the frame's extents are new.
bool WindowFitter::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
  const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
  const QWindow* native = window_.windowHandle();
  if (change->atom == frame_extents_atom_ && native != nullptr && native->handle() != nullptr &&
      change->window == native->winId()) {
    QMetaObject::invokeMethod(this, &WindowFitter::Fit, Qt::QueuedConnection);
  }
  return false;
}

void WindowFitter::Watch() {
  if (watching_) return;
  watching_ = true;
  QWindow* native = window_.windowHandle();
  native->installEventFilter(this);
  connect(native, &QWindow::screenChanged, this, [this](QScreen* screen) {
    WatchArea(screen);
    Fit();
  });
  WatchArea(native->screen());
}

void WindowFitter::WatchArea(QScreen* screen) {
  disconnect(area_changed_);
  if (screen != nullptr) {
    area_changed_ = connect(screen, &QScreen::availableGeometryChanged, this, &WindowFitter::Fit);
  }
}

// Qt sends the events of the fit's own geometry while the fit gives it, and
// the window manager's report of it later.
void WindowFitter::Seen() {
  if (!window_.isVisible()) return;
  const QRect now = window_.geometry();
  if (exposed_ && now == requested_.back()) placed_ = true;
  if (placed_) {
    const auto given = [&](auto same) {
      return std::any_of(requested_.begin(), requested_.end(), same);
    };
    if (!given([&](const QRect& asked) { return asked.topLeft() == now.topLeft(); }))
      user_moved_ = true;
    if (!given([&](const QRect& asked) { return asked.size() == now.size(); }))
      user_resized_ = true;
  }
  // A window the user moved is let be while the user moves it: a place
  // outside the area is corrected only when the frame or the area changes.
  if (!user_moved_ && !user_resized_) Fit();
}

// Asks for a geometry once: the window manager may take its time, report
// earlier geometries first or keep the window elsewhere, and the fit does not
// insist.
void WindowFitter::Fit() {
  const QWindow* native = window_.windowHandle();
  const QScreen* screen = window_.screen();
  if (!window_.isVisible() || native == nullptr || screen == nullptr) return;
  const QRect now = window_.geometry();
  const QMargins frame = native->frameMargins();
  const FrameExtents extents{frame.left(), frame.top(), frame.right(), frame.bottom()};
  const ScreenRect fitted = FitWindow(
      {designed_, extents, Rect(now), AvailableArea(*screen), user_moved_, user_resized_});
  const QRect wanted(fitted.left, fitted.top, fitted.width, fitted.height);
  const bool asks = wanted != now && wanted != requested_.back();
  if (asks) Remember(wanted);
  // The designed outer size is also the smallest.
  const auto side = [](int extent) { return std::max(0, extent); };
  window_.setMinimumSize(std::max(0, smallest_.width - side(extents.left) - side(extents.right)),
                         std::max(0, smallest_.height - side(extents.top) - side(extents.bottom)));
  if (asks) window_.setGeometry(wanted);
}

void WindowFitter::Remember(const QRect& geometry) {
  if (requested_.size() == kRememberedGeometries) requested_.erase(requested_.begin());
  requested_.push_back(geometry);
}

}  // namespace velmora

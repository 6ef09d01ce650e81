/*
 * Converts between Qt's scaled units and device pixels so that one bitmap pixel lands on one
 * screen pixel. Rectangles round outward both ways, points round to nearest, and the pointer is
 * placed in one device-pixel space anchored at the primary screen's corner.
 */
#include "platform/qt/DevicePixels.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace quarlo {
namespace {

int Floor(qreal value) { return static_cast<int>(std::floor(value)); }
int Ceil(qreal value) { return static_cast<int>(std::ceil(value)); }

// Right and bottom exclusive, in floating point, so that covering rounds outward.
QRect Covering(const QRect& rect, qreal scale) {
  const int left = Floor(rect.x() * scale);
  const int top = Floor(rect.y() * scale);
  // Example: x 1, width 3, scale 1.5 gives left floor(1.5) = 1 and right ceil(6) = 6, so width 5.
  const int right = Ceil((rect.x() + rect.width()) * scale);
  const int bottom = Ceil((rect.y() + rect.height()) * scale);
  return {left, top, right - left, bottom - top};
}

}  // namespace

QRect DeviceGeometry(const QScreen& screen) {
  const QRect logical = screen.geometry();
  const qreal ratio = screen.devicePixelRatio();
  // Only the size scales: 1280 x 720 at ratio 1.5 becomes 1920 x 1080, corner unchanged.
  return {logical.topLeft(),
          QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio))};
}

QPoint ToDevicePoint(QPointF position, qreal device_pixel_ratio) {
  // Adding 0.5 before the floor rounds to nearest, halves upward: 10.3 at ratio 1.5 gives
  // floor(15.95) = 15.
  return {Floor(position.x() * device_pixel_ratio + 0.5),
          Floor(position.y() * device_pixel_ratio + 0.5)};
}

QRect CoveringDeviceRect(const QRect& logical, qreal device_pixel_ratio) {
  return Covering(logical, device_pixel_ratio);
}

QRect CoveringLogicalRect(const QRect& device, qreal device_pixel_ratio) {
  return Covering(device, 1 / device_pixel_ratio);
}

QPoint PointerOnPrimary() {
  const QPoint global = QCursor::pos();
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QScreen* screen = QGuiApplication::screenAt(global);
  if (screen == nullptr) screen = primary;
  if (screen == nullptr) return global;
  // Global positions in Qt's units count from the screen's unscaled corner.
  const QPoint corner = screen->geometry().topLeft();
  // Example: a screen at (1920, 0), ratio 2, pointer at (2020, 50) gives (1920, 0) + (200, 100);
  // less a primary corner of (0, 0), that is (2120, 100).
  const QPoint device = DeviceGeometry(*screen).topLeft() +
                        ToDevicePoint(QPointF(global - corner), screen->devicePixelRatio());
  return primary != nullptr ? device - DeviceGeometry(*primary).topLeft() : device;
}

}  // namespace quarlo

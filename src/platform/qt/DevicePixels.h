// Device pixels under Qt's high-DPI scaling: the saver puts one bitmap pixel on one screen pixel
// whatever scale factor Qt applies to its own units.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

class QScreen;

namespace quarlo {

// The screen's geometry in device pixels. Qt 6 keeps a screen's top-left corner unscaled and
// divides only its size; with a fractional factor the size may be one pixel off.
[[nodiscard]] QRect DeviceGeometry(const QScreen& screen);
// A position in Qt's units inside a window of that pixel ratio, in the window's device pixels.
[[nodiscard]] QPoint ToDevicePoint(QPointF position, qreal device_pixel_ratio);
// The smallest rectangle of device pixels that covers a rectangle in Qt's units, and back.
[[nodiscard]] QRect CoveringDeviceRect(const QRect& logical, qreal device_pixel_ratio);
[[nodiscard]] QRect CoveringLogicalRect(const QRect& device, qreal device_pixel_ratio);
// The pointer in device pixels, relative to the primary screen's top-left corner.
[[nodiscard]] QPoint PointerOnPrimary();

}  // namespace quarlo

#include "platform/qt/PixelCopy.h"

#include <cstring>

namespace quarlo {

bool HoldsPixelsLikeOurs(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return true;
    default:
      return false;
  }
}

bool CopyPixels(QImage& target, QPoint target_at, const QImage& source, QRect source_rect) {
  if (!HoldsPixelsLikeOurs(target) || !HoldsPixelsLikeOurs(source)) return false;
  // A shared image would be copied on the first write, and the copy is not what shows.
  if (!target.isDetached()) return false;
  // Clip to the source, then to the target, moving the destination along.
  QRect from = source_rect.intersected(source.rect());
  QPoint to = target_at + (from.topLeft() - source_rect.topLeft());
  const QRect into = QRect(to, from.size()).intersected(target.rect());
  from = QRect(from.topLeft() + (into.topLeft() - to), into.size());
  to = into.topLeft();
  if (from.isEmpty()) return true;

  const auto row_bytes = static_cast<std::size_t>(from.width()) * 4;
  for (int row = 0; row < from.height(); ++row) {
    std::memcpy(
        target.scanLine(to.y() + row) + std::size_t{4} * static_cast<std::size_t>(to.x()),
        source.constScanLine(from.y() + row) + std::size_t{4} * static_cast<std::size_t>(from.x()),
        row_bytes);
  }
  return true;
}

}  // namespace quarlo

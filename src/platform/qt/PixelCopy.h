// Copying frame pixels straight into a toolkit image, row by row: cheaper than a painter, which
// would hand even a small copy to a pool of threads.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

namespace quarlo {

// Whether an image holds 32-bit pixels laid out like ours (0xAARRGGBB words, alpha ignored or
// opaque), so that our pixels can be copied into it unchanged.
[[nodiscard]] bool HoldsPixelsLikeOurs(const QImage& image);
// Copies source_rect of source to target at target_at, clipped to both images. Both must hold
// pixels like ours and target must not share its pixels; returns false (copying nothing)
// otherwise.
bool CopyPixels(QImage& target, QPoint target_at, const QImage& source, QRect source_rect);

}  // namespace quarlo

// The polygon fill's fast path for the shape the saver draws most: a small convex quadrilateral
// (a cube's face) lying inside the bitmap.
#pragma once

#include <optional>
#include <span>

#include "raster/Canvas.h"

namespace quarlo::raster {

// Fills a convex quadrilateral (repeated corners and corners on a straight side allowed, no area
// not) whose corners lie inside the bitmap, its right and bottom borders included, by the
// even-odd rule of TCanvas::Polygon, and returns a rectangle that holds every pixel it changed,
// within the corners' box. Any other quadrilateral gets nullopt, with nothing drawn.
[[nodiscard]] std::optional<TRect> FillConvexQuad(TBitmap& bitmap,
                                                  std::span<const TPoint, 4> corners, Pixel pixel);

}  // namespace quarlo::raster

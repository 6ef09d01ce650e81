// The 1-pixel line with both ends inside the bitmap, the case nearly every line of a frame is in:
// nothing to clip, every number fits 32 bits, and no branch on the line's slope inside the loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/Canvas.h"

namespace quarlo::raster {

// Paints from `from` up to but without `to`, both inside a bitmap `width` pixels wide whose rows
// start at `pixels`, with the pixels of TCanvas::LineTo's thin pen. Returns the last pixel painted
// (`from` itself when the ends are one point, and nothing is painted).
inline TPoint DrawInsideLine(Pixel* pixels, std::ptrdiff_t width, TPoint from, TPoint to,
                             Pixel pixel) {
  const std::int32_t dx = to.X - from.X;
  const std::int32_t dy = to.Y - from.Y;
  const std::int32_t adx = dx < 0 ? -dx : dx;
  const std::int32_t ady = dy < 0 ? -dy : dy;
  const bool x_major = adx >= ady;
  const std::int32_t da = x_major ? adx : ady;
  const std::int32_t db = x_major ? ady : adx;
  if (da == 0) return from;
  const std::ptrdiff_t x_step = dx < 0 ? -1 : 1;
  const std::ptrdiff_t y_step = dy < 0 ? -width : width;
  const std::ptrdiff_t major_step = x_major ? x_step : y_step;
  const std::ptrdiff_t minor_step = x_major ? y_step : x_step;
  // A tie between two minor positions goes to the smaller coordinate.
  const std::int32_t minor_delta = x_major ? dy : dx;
  std::int32_t rem = da - (minor_delta >= 0 ? 1 : 0);
  const std::int32_t rem_step = 2 * db;
  const std::int32_t rem_limit = 2 * da;
  Pixel* at = pixels + static_cast<std::ptrdiff_t>(from.Y) * width + from.X;
  std::int32_t minor_moves = 0;
  *at = pixel;
  for (std::int32_t i = da - 1; i > 0; --i) {
    rem += rem_step;
    // Masks rather than a branch: a short line's minor steps cannot be predicted.
    const std::int32_t move = rem >= rem_limit ? 1 : 0;
    rem -= rem_limit & -move;
    at += major_step + (minor_step & -static_cast<std::ptrdiff_t>(move));
    minor_moves += move;
    *at = pixel;
  }
  const std::int32_t major_sign = (x_major ? dx : dy) < 0 ? -1 : 1;
  const std::int32_t minor_sign = minor_delta < 0 ? -1 : 1;
  const std::int32_t last_major = major_sign * (da - 1);
  const std::int32_t last_minor = minor_sign * minor_moves;
  return x_major ? TPoint{from.X + last_major, from.Y + last_minor}
                 : TPoint{from.X + last_minor, from.Y + last_major};
}

}  // namespace quarlo::raster

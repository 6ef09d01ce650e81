#include "platform/QuadFill.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/RasterMath.h"

namespace quarlo::raster {
namespace {

using I32 = std::int32_t;
using I64 = std::int64_t;

// Corners below this keep every product of two coordinate differences within 32 bits.
constexpr I32 kMaxCoordinate = (1 << 15) - 1;

// The line through one side, walking down the rows from the side's upper corner: it crosses row y
// at x + rem / dy, and the first pixel at or right of that is where the fill starts or stops.
// Past the side's lower corner it keeps following the line.
struct SideLine {
  I32 x = 0;
  I32 rem = 0;
  I32 x_step = 0;
  I32 rem_step = 0;
  I32 dy = 1;
  I32 first_row = std::numeric_limits<I32>::max();  // a level side crosses no row
  bool left = false;                                // the fill lies right of it

  [[nodiscard]] I32 Crossing() const { return x + (rem > 0 ? 1 : 0); }
  // Masks, not branches: which sides a small face's row meets cannot be predicted.
  void Next(bool active) {
    const I32 on = -static_cast<I32>(active);
    rem += rem_step & on;
    const I32 carry = rem >= dy ? 1 : 0;
    rem -= dy & -carry;
    x += (x_step & on) + carry;
  }
};

// Which side of its line a side keeps the fill on. The fill is the intersection of the sides'
// half-planes: a convex quadrilateral lies inside every side's line, so on each row the lines of
// the sides that do not bound that row cross it further out and change nothing. Going round with
// the turns to the right (y grows downwards), a side that goes up has the fill on its right.
struct Side {
  TPoint upper;
  I32 dx = 0;
  I32 dy = 0;        // 0 for a level side, which crosses no row and bounds nothing
  bool left = true;  // the fill lies right of it
};
using Sides = std::array<Side, 4>;

// Selects rather than branches here and below: a small face's sides and rows come in no order a
// branch predictor could learn.
[[nodiscard]] Sides SidesOf(std::span<const TPoint, 4> corners, bool up_is_left) {
  Sides sides;
  for (std::size_t i = 0; i < 4; ++i) {
    const TPoint a = corners[i];
    const TPoint b = corners[(i + 1) % 4];
    const bool down = b.Y > a.Y;
    const bool level = a.Y == b.Y;
    const TPoint upper{down ? a.X : b.X, down ? a.Y : b.Y};
    const I32 dx = (down ? b.X - a.X : a.X - b.X) & -static_cast<I32>(!level);
    sides[i] = Side{upper, dx, down ? b.Y - a.Y : a.Y - b.Y, level || down != up_is_left};
  }
  return sides;
}

// Row by row: a row's span starts at the rightmost crossing of the left sides' lines and stops
// at the leftmost crossing of the right sides' lines.
TRect FillRows(TBitmap& bitmap, const Sides& sides, I32 top, I32 bottom, Pixel pixel) {
  std::array<SideLine, 4> lines;
  for (std::size_t i = 0; i < 4; ++i) {
    const Side& side = sides[i];
    if (side.dy == 0) continue;
    SideLine& line = lines[i];
    line.x = side.upper.X;
    line.dy = side.dy;
    line.x_step = FloorDiv(side.dx, side.dy);
    line.rem_step = side.dx - line.x_step * side.dy;
    line.first_row = side.upper.Y;
    line.left = side.left;
  }
  I32 left = bitmap.Width();
  I32 right = 0;
  I32 first_row = -1;
  I32 last_row = -1;
  for (I32 y = top; y < bottom; ++y) {
    I32 from = std::numeric_limits<I32>::min();
    I32 to = std::numeric_limits<I32>::max();
    for (SideLine& line : lines) {
      const bool active = y >= line.first_row;
      const I32 crossing = line.Crossing();
      from = active && line.left ? std::max(from, crossing) : from;
      to = active && !line.left ? std::min(to, crossing) : to;
      line.Next(active);
    }
    if (from >= to) continue;
    Pixel* const row = bitmap.Scanline(y);
    for (I32 x = from; x < to; ++x) row[x] = pixel;
    left = std::min(left, from);
    right = std::max(right, to);
    first_row = first_row < 0 ? y : first_row;
    last_row = y;
  }
  if (first_row < 0) return TRect{};
  return TRect{left, first_row, right, last_row + 1};
}

// Four pixels side by side: SSE2 on x86, plain code where there is no vector unit.
using Lanes = I32 __attribute__((vector_size(4 * sizeof(I32))));
constexpr I32 kLanes = 4;
// Faces up to this wide (a thousand cubes' are 5 pixels) go four pixels at a time.
constexpr I32 kMaxNarrowWidth = 4 * kLanes;

// The same pixels, tested four at a time against every side's edge function instead of walking
// crossings: pixel (x, y) is in when (x - upper.X) dy - (y - upper.Y) dx >= 0 for each left side
// and < 0 for each right side, the two forms of "at or right of the crossing" and "left of it".
// The pixels of a group of four outside the face are written back unchanged. Expects a bitmap
// at least kLanes wide and a face at most kMaxNarrowWidth wide.
void FillNarrow(TBitmap& bitmap, const Sides& sides, I32 left, I32 top, I32 right, I32 bottom,
                Pixel pixel) {
  const Lanes paint = Lanes{} + static_cast<I32>(pixel);
  for (I32 group = left; group < right; group += kLanes) {
    // A group past the right border moves back inside; the lanes it repeats come out the same.
    const I32 x0 = std::min(group, bitmap.Width() - kLanes);
    // Each side as e >= 0 for the pixels on its inner side: right sides negated, less one.
    std::array<Lanes, 4> edge;
    std::array<I32, 4> row_step;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto [upper, dx, dy, is_left] = sides[i];
      const I32 sign = 2 * static_cast<I32>(is_left) - 1;
      const I32 at =
          sign * ((x0 - upper.X) * dy - (top - upper.Y) * dx) + static_cast<I32>(is_left) - 1;
      const I32 across = sign * dy;
      edge[i] = Lanes{at, at + across, at + 2 * across, at + 3 * across};
      row_step[i] = -sign * dx;
    }
    Pixel* at = bitmap.Scanline(top) + x0;
    for (I32 y = top; y < bottom; ++y, at += bitmap.Width()) {
      const Lanes inside = (edge[0] | edge[1] | edge[2] | edge[3]) >= 0;
      Lanes old;
      std::memcpy(&old, at, sizeof old);
      const Lanes merged = (paint & inside) | (old & ~inside);
      std::memcpy(at, &merged, sizeof merged);
      for (std::size_t i = 0; i < 4; ++i) edge[i] += row_step[i];
    }
  }
}

}  // namespace

std::optional<TRect> FillConvexQuad(TBitmap& bitmap, std::span<const TPoint, 4> corners,
                                    Pixel pixel) {
  const I32 width = bitmap.Width();
  const I32 height = bitmap.Height();
  for (const TPoint corner : corners) {
    if (corner.X < 0 || corner.X > width || corner.Y < 0 || corner.Y > height ||
        corner.X > kMaxCoordinate || corner.Y > kMaxCoordinate) {
      return std::nullopt;
    }
  }
  // Convex: no corner turns the other way, and some corner turns (a quadrilateral that turns
  // back on itself has turns both ways). Then each row between the top and the bottom corner
  // crosses exactly two sides, one on each chain between them. Cubes' faces seen edge-on often
  // have a repeated corner or three corners on a line.
  int left_turns = 0;
  int right_turns = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const TPoint a = corners[i];
    const TPoint b = corners[(i + 1) % 4];
    const TPoint c = corners[(i + 2) % 4];
    const I64 turn = I64{b.X - a.X} * (c.Y - b.Y) - I64{b.Y - a.Y} * (c.X - b.X);
    left_turns += turn < 0 ? 1 : 0;
    right_turns += turn > 0 ? 1 : 0;
  }
  if ((left_turns > 0) == (right_turns > 0)) return std::nullopt;

  I32 left = corners[0].X;
  I32 right = corners[0].X;
  I32 top = corners[0].Y;
  I32 bottom = corners[0].Y;
  for (const TPoint corner : corners) {
    left = std::min(left, corner.X);
    right = std::max(right, corner.X);
    top = std::min(top, corner.Y);
    bottom = std::max(bottom, corner.Y);
  }
  const Sides sides = SidesOf(corners, right_turns > 0);
  // The corners' box holds the fill, which never reaches the right or bottom corner. It is no
  // larger than the box Polygon's outline paints, as long as every corner is on the bitmap.
  if (right - left <= kMaxNarrowWidth && width >= kLanes && right < width && bottom < height) {
    FillNarrow(bitmap, sides, left, top, right, bottom, pixel);
    return TRect{left, top, right, bottom};
  }
  return FillRows(bitmap, sides, top, bottom, pixel);
}

}  // namespace quarlo::raster

#include "raster/QuadFill.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "raster/RasterMath.h"

namespace quarlo::raster {
namespace {

using I32 = std::int32_t;
using I64 = std::int64_t;

// Corners below this keep every product of two coordinate differences within 32 bits.
constexpr I32 kMaxCoordinate = (1 << 15) - 1;

// The line through one side, walking down the rows: it crosses row y at x + rem / dy, and the
// first pixel at or right of that is where the fill starts or stops.
struct SideLine {
  I32 x = 0;
  I32 rem = 0;
  I32 x_step = 0;
  I32 rem_step = 0;
  I32 dy = 1;

  [[nodiscard]] I32 Crossing() const { return x + (rem > 0 ? 1 : 0); }
  void Next() {
    rem += rem_step;
    const I32 carry = rem >= dy ? 1 : 0;
    rem -= dy & -carry;
    x += x_step + carry;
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

// Four pixels side by side: SSE2 on x86, plain code where there is no vector unit.
using Lanes = I32 __attribute__((vector_size(4 * sizeof(I32))));
constexpr I32 kLanes = 4;
// Faces up to this wide (a thousand cubes' are 5 pixels) go four pixels at a time.
constexpr I32 kMaxNarrowWidth = 4 * kLanes;

// Pixels from to to (excluded) of a row, four at a time where there are four.
void FillSpan(Pixel* row, I32 from, I32 to, Pixel pixel) {
  if (to - from < kLanes) {
    for (I32 x = from; x < to; ++x) row[x] = pixel;
    return;
  }
  const Lanes paint = Lanes{} + static_cast<I32>(pixel);
  I32 x = from;
  for (; x + kLanes <= to; x += kLanes) std::memcpy(row + x, &paint, sizeof paint);
  // The last group ends at the span's end, going over pixels already painted.
  if (x < to) std::memcpy(row + to - kLanes, &paint, sizeof paint);
}

// Where the line through a side that is not level crosses row y.
SideLine LineAt(const Side& side, I32 y) {
  SideLine line;
  line.dy = side.dy;
  line.x_step = FloorDiv(side.dx, side.dy);
  line.rem_step = side.dx - line.x_step * side.dy;
  const I32 across = side.dx * (y - side.upper.Y);  // within 32 bits, as the corners are
  const I32 whole = FloorDiv(across, side.dy);
  line.x = side.upper.X + whole;
  line.rem = across - whole * side.dy;
  return line;
}

// Row by row between the lines of the two sides that bound the rows: the corners' rows cut the
// face into bands, and through a band the same left and right side bound every row. (A row's
// span starts at the rightmost crossing of the left sides' lines and stops at the leftmost of
// the right sides'; in a convex quadrilateral those are the bounding sides'.)
TRect FillRows(TBitmap& bitmap, const Sides& sides, std::span<const TPoint, 4> corners,
               Pixel pixel) {
  std::array<I32, 4> rows{corners[0].Y, corners[1].Y, corners[2].Y, corners[3].Y};
  std::sort(rows.begin(), rows.end());
  I32 left = bitmap.Width();
  I32 right = 0;
  I32 first_row = -1;
  I32 last_row = -1;
  for (std::size_t band = 0; band + 1 < rows.size(); ++band) {
    const I32 top = rows[band];
    const I32 bottom = rows[band + 1];
    if (top == bottom) continue;
    const Side* left_side = nullptr;
    const Side* right_side = nullptr;
    for (const Side& side : sides) {
      if (side.dy == 0 || side.upper.Y > top || side.upper.Y + side.dy <= top) continue;
      (side.left ? left_side : right_side) = &side;
    }
    if (left_side == nullptr || right_side == nullptr) continue;
    SideLine from_line = LineAt(*left_side, top);
    SideLine to_line = LineAt(*right_side, top);
    for (I32 y = top; y < bottom; ++y, from_line.Next(), to_line.Next()) {
      const I32 from = from_line.Crossing();
      const I32 to = to_line.Crossing();
      if (from >= to) continue;
      FillSpan(bitmap.Scanline(y), from, to, pixel);
      left = std::min(left, from);
      right = std::max(right, to);
      first_row = first_row < 0 ? y : first_row;
      last_row = y;
    }
  }
  if (first_row < 0) return TRect{};
  return TRect{left, first_row, right, last_row + 1};
}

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
  return FillRows(bitmap, sides, corners, pixel);
}

}  // namespace quarlo::raster

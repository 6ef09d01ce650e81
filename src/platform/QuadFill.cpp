#include "platform/QuadFill.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/RasterMath.h"

namespace quarlo::raster {
namespace {

using I32 = std::int32_t;
using I64 = std::int64_t;

// Corners below this keep every product of two coordinate differences within 32 bits.
constexpr I32 kMaxCoordinate = (1 << 15) - 1;

// One side walking down the rows from its upper corner: it crosses row y at x + rem / dy, and the
// first pixel at or right of that is where the fill starts or stops.
struct Side {
  I32 x = 0;
  I32 rem = 0;
  I32 x_step = 0;
  I32 rem_step = 0;
  I32 dy = 1;

  Side() = default;
  Side(TPoint top, TPoint bottom) : x(top.X), dy(bottom.Y - top.Y) {
    const I32 dx = bottom.X - top.X;
    x_step = FloorDiv(dx, dy);
    rem_step = dx - x_step * dy;
  }

  [[nodiscard]] I32 Crossing() const { return x + (rem > 0 ? 1 : 0); }
  void Next() {
    x += x_step;
    rem += rem_step;
    if (rem >= dy) {
      rem -= dy;
      ++x;
    }
  }
};

// One chain of sides from the top corner to the bottom one, going round the quadrilateral in the
// direction `step` (1 or 3, that is -1 modulo 4).
class Chain {
 public:
  Chain(std::span<const TPoint, 4> corners, std::size_t top, std::size_t step)
      : m_corners(corners), m_at(top), m_step(step), m_end_row(corners[top].Y) {}

  // The side that covers row y; rows come one by one from the top corner's.
  Side& At(I32 y) {
    while (m_end_row <= y) {
      const std::size_t next = (m_at + m_step) % 4;
      // A level side covers no row; the one after it starts on this row.
      if (m_corners[next].Y > y) m_side = Side(m_corners[m_at], m_corners[next]);
      m_end_row = m_corners[next].Y;
      m_at = next;
    }
    return m_side;
  }

 private:
  std::span<const TPoint, 4> m_corners;
  std::size_t m_at;
  std::size_t m_step;
  I32 m_end_row;
  Side m_side;
};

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

  std::size_t top = 0;
  std::size_t bottom = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    if (corners[i].Y < corners[top].Y) top = i;
    if (corners[i].Y > corners[bottom].Y) bottom = i;
  }
  Chain forward(corners, top, 1);
  Chain backward(corners, top, 3);
  I32 left = width;
  I32 right = 0;
  I32 first_row = -1;
  I32 last_row = -1;
  for (I32 y = corners[top].Y; y < corners[bottom].Y; ++y) {
    Side& a = forward.At(y);
    Side& b = backward.At(y);
    const I32 a_x = a.Crossing();
    const I32 b_x = b.Crossing();
    const I32 from = std::min(a_x, b_x);
    const I32 to = std::max(a_x, b_x);
    a.Next();
    b.Next();
    if (from >= to) continue;
    Pixel* const row = bitmap.Scanline(y);
    for (I32 x = from; x < to; ++x) row[x] = pixel;
    left = std::min(left, from);
    right = std::max(right, to);
    if (first_row < 0) first_row = y;
    last_row = y;
  }
  if (first_row < 0) return TRect{};
  return TRect{left, first_row, right, last_row + 1};
}

}  // namespace quarlo::raster

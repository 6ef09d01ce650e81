#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "raster/Canvas.h"
#include "raster/InsideLine.h"
#include "raster/QuadFill.h"
#include "raster/RasterMath.h"

namespace quarlo {
namespace {

using raster::FloorDiv;
using raster::Int128;
using I64 = std::int64_t;

// Polygons up to this many points fill without touching the heap.
constexpr std::size_t kStackPoints = 16;

void SortSmall(std::span<I64> values) {
  if (values.size() > kStackPoints) {
    std::sort(values.begin(), values.end());
    return;
  }
  for (std::size_t i = 1; i < values.size(); ++i) {
    const I64 value = values[i];
    std::size_t j = i;
    for (; j > 0 && values[j - 1] > value; --j) values[j] = values[j - 1];
    values[j] = value;
  }
}

}  // namespace

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  FillPolygon(points);
  if (Pen.Width <= 1 && OutlineInside(points)) return;
  // GDI draws the outline without using or moving the pen position.
  const TPoint pen_pos = m_pen_pos;
  m_pen_pos = points.back();
  for (const TPoint point : points) LineTo(point.X, point.Y);
  m_pen_pos = pen_pos;
}

// A cube's face: every corner inside, so the sides need no clipping and the changed rectangle is
// the corners' box, since each corner starts a side that paints it (unless all are one point,
// when nothing is painted). False, with nothing drawn, for any other polygon.
bool TCanvas::OutlineInside(std::span<const TPoint> points) {
  TPoint low = points.front();
  TPoint high = low;
  for (const TPoint point : points) {
    low = TPoint{std::min(low.X, point.X), std::min(low.Y, point.Y)};
    high = TPoint{std::max(high.X, point.X), std::max(high.Y, point.Y)};
  }
  if (low.X < 0 || low.Y < 0 || high.X >= m_bitmap->Width() || high.Y >= m_bitmap->Height()) {
    return false;
  }
  if (low == high) return true;
  const Pixel pixel = ColorToPixel(Pen.Color);
  Pixel* const pixels = m_bitmap->Scanline(0);
  TPoint from = points.back();
  for (const TPoint to : points) {
    raster::DrawInsideLine(pixels, m_bitmap->Width(), from, to, pixel);
    from = to;
  }
  m_changed.Unite(TRect{low.X, low.Y, high.X + 1, high.Y + 1});
  return true;
}

// Pixel (x, y) is the point (x, y). It is filled when an odd number of sides cross its row at or
// left of it; a side covers the rows from its top end up to, not including, its bottom end. So
// pixels on left and top sides are in, those on right and bottom sides are out.
void TCanvas::FillPolygon(std::span<const TPoint> points) {
  const I64 height = m_bitmap->Height();
  if (m_bitmap->Width() == 0 || height == 0) return;
  if (points.size() == 4) {
    const std::optional<TRect> filled =
        raster::FillConvexQuad(*m_bitmap, points.first<4>(), ColorToPixel(Brush.Color));
    if (filled) {
      m_changed.Unite(*filled);
      return;
    }
  }
  std::array<EdgeWalk, kStackPoints> stack_edges;
  std::array<I64, kStackPoints> stack_crossings;
  std::span<EdgeWalk> edges(stack_edges);
  std::span<I64> crossings(stack_crossings);
  if (points.size() > kStackPoints) {
    m_edge_scratch.resize(points.size());
    m_crossing_scratch.resize(points.size());
    edges = m_edge_scratch;
    crossings = m_crossing_scratch;
  }

  std::size_t count = 0;
  I64 first_row = height;
  I64 last_row = -1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    TPoint top = points[i];
    TPoint bottom = points[i + 1 < points.size() ? i + 1 : 0];
    if (top.Y == bottom.Y) continue;
    if (top.Y > bottom.Y) std::swap(top, bottom);
    EdgeWalk& edge = edges[count];
    edge.first_row = std::max<I64>(top.Y, 0);
    edge.last_row = std::min<I64>(I64{bottom.Y} - 1, height - 1);
    if (edge.first_row > edge.last_row) continue;
    const I64 dx = I64{bottom.X} - top.X;
    edge.dy = I64{bottom.Y} - top.Y;
    edge.x_step = FloorDiv(dx, edge.dy);
    edge.rem_step = dx - edge.x_step * edge.dy;
    edge.x = top.X;
    edge.rem = 0;
    if (edge.first_row > top.Y) {
      // Clipped at the top: start where the side crosses row 0. The product needs 128 bits.
      const Int128 num = Int128{edge.first_row - top.Y} * dx;
      const Int128 whole = FloorDiv<Int128>(num, edge.dy);
      edge.x += static_cast<I64>(whole);
      edge.rem = static_cast<I64>(num - whole * edge.dy);
    }
    first_row = std::min(first_row, edge.first_row);
    last_row = std::max(last_row, edge.last_row);
    ++count;
  }
  if (count == 0) return;
  FillEdgeRows(edges.first(count), crossings, first_row, last_row);
}

// Expects edges clipped to the bitmap's rows, each starting at its first row.
void TCanvas::FillEdgeRows(std::span<EdgeWalk> edges, std::span<I64> crossings, I64 first_row,
                           I64 last_row) {
  const I64 width = m_bitmap->Width();
  const Pixel pixel = ColorToPixel(Brush.Color);
  I64 left = width;
  I64 right = 0;
  I64 top = -1;
  I64 bottom = -1;
  for (I64 y = first_row; y <= last_row; ++y) {
    std::size_t count = 0;
    for (EdgeWalk& edge : edges) {
      if (y < edge.first_row || y > edge.last_row) continue;
      crossings[count++] = edge.x + (edge.rem > 0 ? 1 : 0);  // first pixel at or right of it
      edge.x += edge.x_step;
      edge.rem += edge.rem_step;
      if (edge.rem >= edge.dy) {
        edge.rem -= edge.dy;
        ++edge.x;
      }
    }
    const std::span<I64> row_crossings = crossings.first(count);
    SortSmall(row_crossings);
    Pixel* const row = m_bitmap->Scanline(static_cast<std::int32_t>(y));
    for (std::size_t i = 0; i + 1 < count; i += 2) {
      const I64 from = std::max<I64>(row_crossings[i], 0);
      const I64 to = std::min(row_crossings[i + 1], width);
      if (from >= to) continue;
      std::fill_n(row + from, to - from, pixel);
      left = std::min(left, from);
      right = std::max(right, to);
      if (top < 0) top = y;
      bottom = y + 1;
    }
  }
  if (top < 0) return;
  m_changed.Unite(TRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)});
}

}  // namespace quarlo

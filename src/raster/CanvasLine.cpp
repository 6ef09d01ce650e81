#include <algorithm>
#include <cstddef>
#include <utility>

#include "raster/Canvas.h"
#include "raster/InsideLine.h"
#include "raster/RasterMath.h"

namespace quarlo {
namespace {

using raster::CeilDiv;
using raster::FloorDiv;
using raster::FloorWalk;
using raster::Int128;
using raster::UInt128;
using I64 = std::int64_t;

template <class T>
[[nodiscard]] T Abs(T value) {
  return value < 0 ? -value : value;
}

[[nodiscard]] bool Contains(const TBitmap& bitmap, TPoint point) {
  return point.X >= 0 && point.X < bitmap.Width() && point.Y >= 0 && point.Y < bitmap.Height();
}

// Grows a row span while a line is rasterised; starts empty.
template <class T>
struct Span {
  T lo{};
  T hi{};
  bool any = false;
  void Add(T from, T to) {
    if (from > to) return;
    lo = any ? std::min(lo, from) : from;
    hi = any ? std::max(hi, to) : to;
    any = true;
  }
};

// Expects all count >= 1 pixels inside the bitmap. rem counts toward rem_limit, where the line
// moves one pixel along its minor axis. Returns how many such moves it made.
I64 WalkLine(Pixel* pixels, std::ptrdiff_t offset, std::ptrdiff_t major_step,
             std::ptrdiff_t minor_step, I64 count, I64 rem, I64 rem_step, I64 rem_limit,
             Pixel pixel) {
  I64 minor_moves = 0;
  for (;;) {
    pixels[offset] = pixel;
    if (--count == 0) return minor_moves;
    offset += major_step;
    rem += rem_step;
    if (rem >= rem_limit) {
      rem -= rem_limit;
      offset += minor_step;
      ++minor_moves;
    }
  }
}

// DrawThinLine when both ends are inside, as nearly all are.
TRect DrawInsideThinLine(TBitmap& bitmap, TPoint from, TPoint to, Pixel pixel) {
  if (from == to) return {};
  const TPoint last = raster::DrawInsideLine(bitmap.Scanline(0), bitmap.Width(), from, to, pixel);
  return TRect{std::min(from.X, last.X), std::min(from.Y, last.Y), std::max(from.X, last.X) + 1,
               std::max(from.Y, last.Y) + 1};
}

// A 1-pixel line: one pixel per step along the major axis, at the minor position nearest the
// true line, from `from` up to but without `to`. Ties go to the smaller coordinate, so a side
// shared by two polygons drawn in opposite directions paints the same pixels. Returns the
// rectangle it touched.
TRect DrawThinLine(TBitmap& bitmap, TPoint from, TPoint to, Pixel pixel) {
  if (Contains(bitmap, from) && Contains(bitmap, to)) {
    return DrawInsideThinLine(bitmap, from, to, pixel);
  }
  const I64 width = bitmap.Width();
  const I64 height = bitmap.Height();
  const I64 dx = I64{to.X} - from.X;
  const I64 dy = I64{to.Y} - from.Y;
  const bool x_major = Abs(dx) >= Abs(dy);
  const I64 da = Abs(x_major ? dx : dy);
  const I64 db = Abs(x_major ? dy : dx);
  if (da == 0 || width == 0 || height == 0) return {};
  const I64 a0 = x_major ? from.X : from.Y;
  const I64 b0 = x_major ? from.Y : from.X;
  const I64 a_sign = (x_major ? dx : dy) > 0 ? 1 : -1;
  const I64 b_sign = (x_major ? dy : dx) < 0 ? -1 : 1;
  const I64 a_size = x_major ? width : height;
  const I64 b_size = x_major ? height : width;
  // Step i in [0, da) lies e(i) = floor((2 i db + da - tie) / (2 da)) pixels off the start on the
  // minor axis; rem is that numerator modulo 2 da.
  const I64 tie = b_sign > 0 ? 1 : 0;
  I64 first = 0;
  I64 last = da - 1;
  I64 e_first = 0;
  I64 rem = da - tie;
  if (!Contains(bitmap, from) || !Contains(bitmap, to)) {
    // Keep the steps whose pixel is inside: an interval, as both axes move monotonically.
    Int128 lo = 0;
    Int128 hi = da - 1;
    lo = std::max<Int128>(lo, a_sign > 0 ? -a0 : a0 - (a_size - 1));
    hi = std::min<Int128>(hi, a_sign > 0 ? a_size - 1 - a0 : a0);
    const I64 e_lo = b_sign > 0 ? -b0 : b0 - (b_size - 1);
    const I64 e_hi = b_sign > 0 ? b_size - 1 - b0 : b0;
    if (db == 0) {
      if (e_lo > 0 || e_hi < 0) return {};
    } else {
      const Int128 two_da = 2 * da;
      const Int128 two_db = 2 * db;
      lo = std::max(lo, CeilDiv<Int128>(two_da * e_lo - da + tie, two_db));
      hi = std::min(hi, FloorDiv<Int128>(two_da * (e_hi + 1) - da + tie - 1, two_db));
    }
    if (lo > hi) return {};
    first = static_cast<I64>(lo);
    last = static_cast<I64>(hi);
    const Int128 num = Int128{2 * first} * db + da - tie;
    e_first = static_cast<I64>(FloorDiv<Int128>(num, Int128{2 * da}));
    rem = static_cast<I64>(num - Int128{e_first} * (2 * da));
  }

  const I64 a = a0 + a_sign * first;
  const I64 b = b0 + b_sign * e_first;
  // Offsets within a bitmap in memory fit a pointer difference, 32-bit builds included.
  const auto offset = static_cast<std::ptrdiff_t>((x_major ? b : a) * width + (x_major ? a : b));
  const auto major_step = static_cast<std::ptrdiff_t>(x_major ? a_sign : a_sign * width);
  const auto minor_step = static_cast<std::ptrdiff_t>(x_major ? b_sign * width : b_sign);
  const I64 minor_moves = WalkLine(bitmap.Scanline(0), offset, major_step, minor_step,
                                   last - first + 1, rem, 2 * db, 2 * da, pixel);
  const I64 a_last = a + a_sign * (last - first);
  const I64 b_last = b + b_sign * minor_moves;
  const auto [x_lo, x_hi] = std::minmax(x_major ? a : b, x_major ? a_last : b_last);
  const auto [y_lo, y_hi] = std::minmax(x_major ? b : a, x_major ? b_last : a_last);
  return TRect{static_cast<std::int32_t>(x_lo), static_cast<std::int32_t>(y_lo),
               static_cast<std::int32_t>(x_hi + 1), static_cast<std::int32_t>(y_hi + 1)};
}

// A line pen_width pixels wide with round ends: every pixel whose centre lies within pen_width / 2
// of the segment. An even pen has no middle pixel, so its pixel centres are tested half a pixel
// down and right, which keeps it exactly pen_width pixels across. The work is in doubled
// coordinates, where those centres are integers: X = 2 (x - x0) + c, Y = 2 (y - y0) + c.
// T holds every intermediate product: 64 bits for coordinates near the screen, else 128.
template <class T>
TRect DrawWideLine(TBitmap& bitmap, TPoint from, TPoint to, I64 pen_width, Pixel pixel) {
  if (from.Y > to.Y) std::swap(from, to);
  const I64 width = bitmap.Width();
  const I64 x0 = from.X;
  const I64 y0 = from.Y;
  const I64 dx = I64{to.X} - x0;
  const I64 dy = I64{to.Y} - y0;
  const I64 c = pen_width % 2 == 0 ? 1 : 0;
  const I64 reach = pen_width / 2;  // no covered centre lies further from the segment
  const I64 row_begin = std::max<I64>(y0 - reach, 0);
  const I64 row_end = std::min<I64>(I64{to.Y} + reach, I64{bitmap.Height()} - 1);
  if (row_begin > row_end || width == 0) return {};

  // The body between the two end discs: |X dy - Y dx| <= max_across (near the line) and
  // 0 <= X dx + Y dy <= 2 |d|^2 (between the perpendiculars at the ends).
  const UInt128 length_sq =
      UInt128{static_cast<std::uint64_t>(Abs(dx))} * static_cast<std::uint64_t>(Abs(dx)) +
      UInt128{static_cast<std::uint64_t>(dy)} * static_cast<std::uint64_t>(dy);
  const bool has_body = length_sq != 0;
  const T max_across = static_cast<T>(
      raster::ISqrt(UInt128{static_cast<std::uint64_t>(pen_width * pen_width)} * length_sq));
  const T two_length_sq = static_cast<T>(2 * length_sq);
  T y_doubled = T{2} * (row_begin - y0) + c;
  // Pixel columns relative to x0, as running quotients from row to row.
  const T band_den = T{2} * (dy > 0 ? dy : 1);
  FloorWalk<T> band_lo(y_doubled * dx - max_across - c * dy + band_den - 1, T{2} * dx, band_den);
  FloorWalk<T> band_hi(y_doubled * dx + max_across - c * dy, T{2} * dx, band_den);
  const T adx = Abs(dx);
  const T slab_den = T{2} * (dx != 0 ? adx : 1);
  const T slab_from = dx > 0 ? -y_doubled * dy : y_doubled * dy - two_length_sq;
  const T slab_to = dx > 0 ? two_length_sq - y_doubled * dy : y_doubled * dy;
  const T slab_step = T{dx > 0 ? -2 : 2} * dy;
  FloorWalk<T> slab_lo(slab_from - c * adx + slab_den - 1, slab_step, slab_den);
  FloorWalk<T> slab_hi(slab_to - c * adx, slab_step, slab_den);

  const I64 radius_sq = pen_width * pen_width;
  Pixel* const pixels = bitmap.Scanline(0);
  Span<I64> columns;
  Span<I64> rows;
  for (I64 y = row_begin; y <= row_end; ++y, y_doubled += 2) {
    Span<T> span;
    if (has_body) {
      bool inside = true;
      T lo = slab_lo.Value();
      T hi = slab_hi.Value();
      if (dy > 0) {
        lo = dx != 0 ? std::max(lo, band_lo.Value()) : band_lo.Value();
        hi = dx != 0 ? std::min(hi, band_hi.Value()) : band_hi.Value();
        band_lo.Next();
        band_hi.Next();
      } else {
        inside = Abs(y_doubled * dx) <= max_across;
      }
      if (dx != 0) {
        slab_lo.Next();
        slab_hi.Next();
      } else {
        inside = inside && y_doubled * dy >= 0 && y_doubled * dy <= two_length_sq;
      }
      if (inside) span.Add(lo + x0, hi + x0);
    }
    for (const TPoint end : {from, to}) {
      const I64 yy = 2 * (y - end.Y) + c;
      if (yy < -pen_width || yy > pen_width) continue;
      const auto m =
          static_cast<I64>(raster::ISqrt64(static_cast<std::uint64_t>(radius_sq - yy * yy)));
      span.Add(T{end.X - FloorDiv<I64>(m + c, 2)}, T{end.X + FloorDiv<I64>(m - c, 2)});
      if (!has_body) break;
    }
    if (!span.any) continue;
    const auto lo = static_cast<I64>(std::max<T>(span.lo, 0));
    const auto hi = static_cast<I64>(std::min<T>(span.hi, width - 1));
    if (lo > hi) continue;
    std::fill_n(pixels + y * width + lo, hi - lo + 1, pixel);
    columns.Add(lo, hi);
    rows.Add(y, y);
  }
  if (!rows.any) return {};
  return TRect{static_cast<std::int32_t>(columns.lo), static_cast<std::int32_t>(rows.lo),
               static_cast<std::int32_t>(columns.hi + 1), static_cast<std::int32_t>(rows.hi + 1)};
}

}  // namespace

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const TPoint to{x, y};
  const Pixel pixel = ColorToPixel(Pen.Color);
  TRect touched;
  if (Pen.Width <= 1) {
    touched = DrawThinLine(*m_bitmap, m_pen_pos, to, pixel);
  } else {
    // 64-bit arithmetic holds every product while coordinates and sizes stay below 2^20.
    constexpr I64 kSmall = I64{1} << 20;
    const auto small = [](I64 v) { return v >= -kSmall && v <= kSmall; };
    if (small(m_pen_pos.X) && small(m_pen_pos.Y) && small(x) && small(y) && small(Pen.Width) &&
        small(m_bitmap->Width()) && small(m_bitmap->Height())) {
      touched = DrawWideLine<I64>(*m_bitmap, m_pen_pos, to, Pen.Width, pixel);
    } else {
      touched = DrawWideLine<Int128>(*m_bitmap, m_pen_pos, to, Pen.Width, pixel);
    }
  }
  m_changed.Unite(touched);
  m_pen_pos = to;
}

}  // namespace quarlo

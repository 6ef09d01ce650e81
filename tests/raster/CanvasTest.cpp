/*
 * Checks the raster canvas pixel for pixel. The first part covers its exact arithmetic (rounding
 * divisions, integer square roots), rectangle union and intersection, bitmap sizing and borrowed
 * pixel memory, and hand-drawn pictures for FillRect, thin and wide lines, Polygon and CopyRect.
 * The second part compares thousands of random lines, polygons and convex quadrilaterals, with
 * int32 extremes mixed in, against reference rules written pixel by pixel in 128-bit arithmetic.
 * Bitmaps are compared as text via Drawn, Rows and Picture, all in one row format. Throughout, the
 * changed rectangle the canvas reports is checked against what was actually painted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WideReference.h"
#include "raster/Canvas.h"
#include "raster/QuadFill.h"
#include "raster/RasterMath.h"

namespace quarlo {
namespace {

// Exact for any int32 coordinates: the compiler's own where it has them (fast), else the tests'
// schoolbook ones (the 32-bit build).
#ifdef __SIZEOF_INT128__
__extension__ typedef __int128 Int128;
#else
using Int128 = test::WideSigned;
#endif

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr TColor kPaint = 0x0000FF;  // brush in the pictures: 'o'
constexpr TColor kOther = 0x00FF00;  // a third colour for copies: 'x'

// A bitmap as text, one line per row: '.' white, '#' black (the pen), 'o' the brush, 'x' kOther.
std::string Drawn(const TBitmap& bitmap) {
  // Rows are joined by '\n' with no newline at the end, the same format Rows and Picture build.
  // Any colour not listed shows as '?', so it can match no expected picture.
  std::string text;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    if (y > 0) text += '\n';
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const TColor color = bitmap.ColorAt(x, y);
      text += color == clWhite   ? '.'
              : color == clBlack ? '#'
              : color == kPaint  ? 'o'
              : color == kOther  ? 'x'
                                 : '?';
    }
  }
  return text;
}

// Joins the rows with '\n' between them.
std::string Rows(std::initializer_list<std::string_view> rows) {
  std::string text;
  for (const std::string_view row : rows) {
    if (!text.empty()) text += '\n';
    text += row;
  }
  return text;
}

// The inverse of Drawn, to set up a source picture.
void Paint(TBitmap& bitmap, std::initializer_list<std::string_view> rows) {
  // Writes the scanlines directly, so the canvas's changed rectangle is untouched. Any character
  // other than '#', 'o' or 'x' paints white, and the rows must fit inside the bitmap.
  std::int32_t y = 0;
  for (const std::string_view row : rows) {
    for (std::size_t x = 0; x < row.size(); ++x) {
      const TColor color = row[x] == '#'   ? clBlack
                           : row[x] == 'o' ? kPaint
                           : row[x] == 'x' ? kOther
                                           : clWhite;
      bitmap.Scanline(y)[x] = ColorToPixel(color);
    }
    ++y;
  }
}

// Smallest rectangle holding every pixel that is not white.
TRect PaintedBox(const TBitmap& bitmap) {
  // Starts empty; Unite ignores empty rectangles, so the first painted pixel sets the box. An
  // all-white bitmap gives an empty box.
  TRect box;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.ColorAt(x, y) != clWhite) box.Unite(TRect{x, y, x + 1, y + 1});
    }
  }
  return box;
}

// Each point is followed by a space, so several calls can be concatenated.
std::string Describe(std::initializer_list<TPoint> points) {
  std::string text;
  for (const TPoint point : points) {
    text += "(" + std::to_string(point.X) + "," + std::to_string(point.Y) + ") ";
  }
  return text;
}

// A white bitmap whose canvas has nothing pending, paints in black and the brush colour.
struct Sheet {
  // canvas refers into bitmap, so bitmap must stay the first member to be built before it.
  TBitmap bitmap;
  TCanvas& canvas;
  Sheet(std::int32_t width, std::int32_t height) : bitmap(width, height), canvas(bitmap.Canvas()) {
    // The brush is set to kPaint. The whole-bitmap rectangle that a new bitmap reports is taken
    // away before any drawing.
    canvas.Brush.Color = kPaint;
    (void)canvas.TakeChangedRect();
  }
};

// --- Reference rules, written pixel by pixel and independent of the canvas code ---

// A character grid of the same shape as Drawn's output.
struct Picture {
  // Same layout as Drawn: height rows of width characters with '\n' between them.
  std::int32_t width;
  std::int32_t height;
  std::string text;
  Picture(std::int32_t w, std::int32_t h) : width(w), height(h) {
    for (std::int32_t y = 0; y < h; ++y) {
      if (y > 0) text += '\n';
      text.append(static_cast<std::size_t>(w), '.');
    }
  }
  void Set(Int128 x, Int128 y, char ink) {
    // Points outside are dropped, so the reference rules can run over lines of any length. With a
    // width of 4, (1,2) lands at index 2 * 5 + 1 = 11.
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    text[static_cast<std::size_t>(y * (width + 1) + x)] = ink;
  }
};

// C++ division truncates toward zero, so one is added only for a positive remainder. 7/2 gives 3 +
// 1 = 4; -7/2 gives -3 with remainder -1 and stays -3.
Int128 CeilDivRef(Int128 num, Int128 den) {  // den > 0
  return num / den + (num % den > 0 ? 1 : 0);
}

// 1-pixel line: for every step along the major axis from `from` (in) to `to` (out), the pixel
// nearest the true line; a tie goes to the smaller coordinate.
void ReferenceLine(Picture& picture, TPoint from, TPoint to, char ink) {
  const Int128 dx = Int128{to.X} - from.X;
  const Int128 dy = Int128{to.Y} - from.Y;
  // Equal spans step along x, so a diagonal paints one pixel per column.
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const Int128 da = x_major ? dx : dy;  // signed
  const Int128 db = x_major ? dy : dx;
  // A line from a point to itself paints nothing.
  if (da == 0) return;
  const Int128 a0 = x_major ? from.X : from.Y;
  const Int128 b0 = x_major ? from.Y : from.X;
  const std::int32_t a_size = x_major ? picture.width : picture.height;
  const Int128 sign = da > 0 ? 1 : -1;
  // Walks every column (or row) of the picture and keeps those from the start (included) toward
  // the end (excluded). This works for points of any size.
  for (std::int32_t a = 0; a < a_size; ++a) {
    const Int128 t = a - a0;
    if (da > 0 ? (t < 0 || t >= da) : (t > 0 || t <= da)) continue;
    // b = ceil(b0 + t db / da - 1/2)
    const Int128 b = b0 + CeilDivRef(2 * t * db * sign - da * sign, 2 * da * sign);
    if (x_major) {
      picture.Set(a, b, ink);
    } else {
      picture.Set(b, a, ink);
    }
  }
}

// Wide pen: pixels whose centre is within width / 2 of the segment; an even pen tests centres
// half a pixel down and right. In doubled coordinates, so every quantity is an integer.
void ReferenceWideLine(Picture& picture, TPoint from, TPoint to, std::int32_t width, char ink) {
  // Everything is doubled, so pixel centres are 2x + c and the test distance <= width / 2 becomes
  // a squared doubled distance <= width². An even width tests centres shifted by half a pixel (c =
  // 1).
  const Int128 c = width % 2 == 0 ? 1 : 0;
  const Int128 dx = Int128{to.X} - from.X;
  const Int128 dy = Int128{to.Y} - from.Y;
  const Int128 length_sq = dx * dx + dy * dy;
  const Int128 w_sq = Int128{width} * width;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const Int128 vx = 2 * (Int128{x} - from.X) + c;
      const Int128 vy = 2 * (Int128{y} - from.Y) + c;
      const Int128 wx = vx - 2 * dx;
      const Int128 wy = vy - 2 * dy;
      const Int128 along = vx * dx + vy * dy;
      const Int128 across = vx * dy - vy * dx;
      // The two round ends. For width 3 from (2,4): pixel (1,4) has vx = -2, and 4 <= 9 is in;
      // pixel (0,4) has vx = -4, and 16 > 9 is out.
      const bool near_start = vx * vx + vy * vy <= w_sq;
      const bool near_end = wx * wx + wy * wy <= w_sq;
      // Inside the body, the projection lies between the ends (in doubled units, 0 to 2 *
      // length²). The cross product is 2 * distance * length, so comparing its square with w² *
      // length² tests 2 * distance <= width. A zero-length line leaves only the ends.
      const bool near_body = length_sq > 0 && along >= 0 && along <= 2 * length_sq &&
                             across * across <= w_sq * length_sq;
      if (near_start || near_end || near_body) picture.Set(x, y, ink);
    }
  }
}

// Fill: pixel (x, y) is in when an odd number of sides cross row y at or left of x; a side
// covers rows from its upper end (in) to its lower end (out).
void ReferenceFill(Picture& picture, const std::vector<TPoint>& points, char ink) {
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      int crossings = 0;
      for (std::size_t i = 0; i < points.size(); ++i) {
        TPoint top = points[i];
        TPoint bottom = points[(i + 1) % points.size()];
        // Orders each side top to bottom. A horizontal side then covers no row at all.
        if (top.Y > bottom.Y) std::swap(top, bottom);
        if (y < top.Y || y >= bottom.Y) continue;
        const Int128 dy = Int128{bottom.Y} - top.Y;
        // Compares the side's x on row y with x, multiplied through by dy > 0 to stay exact. For
        // the square (1,1)-(4,4), on row 1 pixel 2 sees the side at x = 1 only and is in; pixel 4
        // sees both sides and is out.
        const Int128 lhs = Int128{top.X} * dy + (Int128{y} - top.Y) * (Int128{bottom.X} - top.X);
        if (lhs <= Int128{x} * dy) ++crossings;
      }
      if (crossings % 2 == 1) picture.Set(x, y, ink);
    }
  }
}

// Mostly coordinates around a small bitmap, with the int32 limits and wild values mixed in.
class Coordinates {
 public:
  // A fixed seed replays the same cases on every run with the same standard library.
  explicit Coordinates(std::uint32_t seed) : m_engine(seed) {}

  // One draw in six is a listed extreme, one is any int32, and the other four fall in [-12, 24],
  // around the 12 x 10 sheets.
  std::int32_t Next() {
    switch (Pick(6)) {
      case 0:
        return kExtremes[static_cast<std::size_t>(Pick(std::size(kExtremes)))];
      case 1:
        return std::uniform_int_distribution<std::int32_t>(kMin, kMax)(m_engine);
      default:
        return std::uniform_int_distribution<std::int32_t>(-12, 24)(m_engine);
    }
  }
  // Both bounds are included.
  std::int32_t Within(std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(m_engine);
  }
  // Returns a number from 0 to n - 1.
  std::int32_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::int32_t>(0,
                                                       static_cast<std::int32_t>(n) - 1)(m_engine);
  }

 private:
  static constexpr std::int32_t kExtremes[] = {kMin, kMin + 1, -(1 << 30), -65536,   -1,  0, 1, 7,
                                               8,    9,        1 << 30,    kMax - 1, kMax};
  std::mt19937 m_engine;
};

// --- Exact arithmetic under the clipping ---

TEST(RasterMath, RoundingDivisionsAndSquareRootsAreExact) {
  struct Division {
    std::int64_t num, den, floor, ceil;
  };
  // Floor and ceiling differ only when the division is inexact, and they must be right for
  // negative numerators too: -7/2 gives -4 and -3.
  for (const Division& d : {Division{7, 2, 3, 4}, Division{-7, 2, -4, -3}, Division{6, 3, 2, 2},
                            Division{-6, 3, -2, -2}, Division{0, 5, 0, 0}}) {
    EXPECT_EQ(raster::FloorDiv(d.num, d.den), d.floor) << d.num << " / " << d.den;
    EXPECT_EQ(raster::CeilDiv(d.num, d.den), d.ceil) << d.num << " / " << d.den;
  }
  // Roots around where a double stops being exact, and up to the 2^127 the wide pen reaches.
  for (const std::uint64_t root :
       {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{94906265}, (std::uint64_t{1} << 52) - 1,
        std::uint64_t{1} << 52, (std::uint64_t{1} << 52) + 1, std::uint64_t{3037000499},
        std::uint64_t{13043817825332782000u}}) {
    // square - 1 lies just below the square and square + 2 * root just below (root + 1)², so the
    // result must floor in both directions.
    const auto square = raster::UInt128{root} * root;
    EXPECT_EQ(raster::ISqrt(square), root);
    EXPECT_EQ(raster::ISqrt(square - 1), root - 1);
    EXPECT_EQ(raster::ISqrt(square + 2 * raster::UInt128{root}), root);
  }
  EXPECT_EQ(raster::ISqrt(0), 0u);
}

// --- Rectangles and the bitmap ---

TEST(CanvasRect, UniteAndIntersectIgnoreEmptyRectangles) {
  struct Case {
    TRect a, b, united, intersected;
  };
  // Pairs whose intersection is empty must come back as the default rectangle {}. A reversed
  // rectangle such as {5,5,3,3} counts as empty and is ignored by United.
  const Case cases[] = {
      {{0, 0, 2, 2}, {1, 1, 3, 3}, {0, 0, 3, 3}, {1, 1, 2, 2}},
      {{0, 0, 2, 2}, {}, {0, 0, 2, 2}, {}},
      {{}, {1, 1, 3, 3}, {1, 1, 3, 3}, {}},
      {{5, 5, 3, 3}, {1, 1, 2, 2}, {1, 1, 2, 2}, {}},
      {{0, 0, 1, 1}, {2, 2, 3, 3}, {0, 0, 3, 3}, {}},
      {{kMin, kMin, kMax, kMax}, {0, 0, 4, 4}, {kMin, kMin, kMax, kMax}, {0, 0, 4, 4}},
  };
  // Both argument orders are checked, as well as the in-place forms.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.United(c.b), c.united);
    EXPECT_EQ(c.b.United(c.a), c.united);
    EXPECT_EQ(c.a.Intersected(c.b), c.intersected);
    EXPECT_EQ(c.b.Intersected(c.a), c.intersected);
    TRect in_place = c.a;
    in_place.Unite(c.b);
    EXPECT_EQ(in_place, c.united);
    in_place = c.a;
    in_place.Intersect(c.b);
    EXPECT_EQ(in_place, c.intersected);
  }
}

TEST(CanvasBitmap, NewSizeStartsWhiteAndNegativeCountsAsZero) {
  TBitmap bitmap(3, 2);
  ASSERT_EQ(bitmap.Pixels().size(), 6u);
  // A new bitmap starts with every bit of every pixel set.
  EXPECT_TRUE(std::ranges::all_of(bitmap.Pixels(), [](Pixel p) { return p == 0xFFFFFFFFu; }));
  EXPECT_EQ(bitmap.Canvas().TakeChangedRect(), (TRect{0, 0, 3, 2}));

  bitmap.Canvas().Brush.Color = clBlack;
  bitmap.Canvas().FillRect(TRect{0, 0, 1, 1});
  // SetSize keeps the picture only when the size is unchanged.
  bitmap.SetSize(3, 2);  // same size: the picture stays
  EXPECT_EQ(Drawn(bitmap), Rows({"#..", "..."}));
  bitmap.SetSize(2, 3);
  // Any other size starts white again and reports the whole new bitmap as changed.
  EXPECT_EQ(Drawn(bitmap), Rows({"..", "..", ".."}));
  EXPECT_EQ(bitmap.Canvas().TakeChangedRect(), (TRect{0, 0, 2, 3}));

  // A negative width counts as 0, which leaves no pixels. The height of 5 is kept, and with no
  // pixels the changed rectangle is empty.
  bitmap.SetSize(-4, 5);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 5);
  EXPECT_TRUE(bitmap.Pixels().empty());
  EXPECT_TRUE(bitmap.Canvas().TakeChangedRect().IsEmpty());
}

// Memory of a test's own that a bitmap can live in.
class TestMemory : public PixelMemory {
 public:
  // Starts at zero, so the test can tell the pixels the bitmap copied in from untouched ones.
  explicit TestMemory(std::size_t size) : m_pixels(size, 0) {}
  Pixel* Pixels() override { return m_pixels.data(); }
  [[nodiscard]] std::size_t Size() const override { return m_pixels.size(); }
  [[nodiscard]] const std::vector<Pixel>& Held() const { return m_pixels; }

 private:
  std::vector<Pixel> m_pixels;
};

TEST(CanvasBitmap, PixelsMoveIntoMemoryOfAnotherAndBackWithThePicture) {
  TBitmap bitmap(3, 2);
  bitmap.Canvas().Brush.Color = clBlack;
  bitmap.Canvas().FillRect(TRect{0, 0, 1, 1});
  // 5 pixels are fewer than the 3 x 2 the bitmap needs, so it keeps its own memory.
  EXPECT_FALSE(bitmap.UseMemory(std::make_shared<TestMemory>(5))) << "too small";
  EXPECT_EQ(bitmap.Memory(), nullptr);

  const auto memory = std::make_shared<TestMemory>(6);
  // The picture moves into the borrowed memory along with the bitmap.
  ASSERT_TRUE(bitmap.UseMemory(memory));
  EXPECT_EQ(bitmap.Memory(), memory.get());
  EXPECT_EQ(Drawn(bitmap), Rows({"#..", "..."}));
  bitmap.Canvas().FillRect(TRect{2, 1, 3, 2});
  // (2,1) in a row of 3 is index 1 * 3 + 2 = 5.
  EXPECT_EQ(memory->Held()[5], ColorToPixel(clBlack)) << "drawing lands in the memory";
  bitmap.SetSize(3, 2);
  EXPECT_EQ(bitmap.Memory(), memory.get()) << "the same size keeps it";

  // Going back to its own memory takes the picture along, so (2,1) is still black.
  ASSERT_TRUE(bitmap.UseMemory(nullptr));
  EXPECT_EQ(bitmap.Memory(), nullptr);
  EXPECT_EQ(Drawn(bitmap), Rows({"#..", "..#"}));
  bitmap.Canvas().FillRect(TRect{1, 0, 2, 1});
  // The memory still holds the white that (1,0) had when the bitmap left it.
  EXPECT_EQ(memory->Held()[1], ColorToPixel(clWhite)) << "back in its own";

  ASSERT_TRUE(bitmap.UseMemory(memory));
  // A new size gives up the borrowed memory and starts white.
  bitmap.SetSize(2, 2);
  EXPECT_EQ(bitmap.Memory(), nullptr) << "a new size has pixels of its own";
  EXPECT_EQ(Drawn(bitmap), Rows({"..", ".."}));
}

// --- Drawing operations, pixel by pixel ---

TEST(CanvasFillRect, FillsHalfOpenRectangleClippedToBitmap) {
  struct Case {
    TRect rect;
    std::string expected;
  };
  // Zero-width and reversed rectangles paint nothing. Rectangles reaching the int32 limits are
  // clipped to the bitmap without overflow, and a right edge of 0 reaches no column.
  const Case cases[] = {
      {{1, 0, 3, 2}, Rows({".oo.", ".oo.", "...."})},
      {{2, 1, 2, 3}, Rows({"....", "....", "...."})},
      {{3, 2, 1, 0}, Rows({"....", "....", "...."})},
      {{-5, -5, 1, 9}, Rows({"o...", "o...", "o..."})},
      {{3, 2, kMax, kMax}, Rows({"....", "....", "...o"})},
      {{kMin, kMin, kMax, kMax}, Rows({"oooo", "oooo", "oooo"})},
      {{kMin, kMin, 0, kMax}, Rows({"....", "....", "...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rect " << c.rect.Left << "," << c.rect.Top << ","
                                      << c.rect.Right << "," << c.rect.Bottom);
    Sheet sheet(4, 3);
    sheet.canvas.FillRect(c.rect);
    EXPECT_EQ(Drawn(sheet.bitmap), c.expected);
    // The reported rectangle must equal the painted box exactly, not merely contain it.
    EXPECT_EQ(sheet.canvas.TakeChangedRect(), PaintedBox(sheet.bitmap));
  }
}

struct LineCase {
  TPoint from;
  TPoint to;
  std::int32_t pen_width;
  std::string expected;
};

// Each case starts on a fresh sheet. The pen must end on `to`, whatever was painted.
void CheckLines(std::int32_t width, std::int32_t height, std::initializer_list<LineCase> cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(Describe({c.from, c.to}) + "pen " + std::to_string(c.pen_width));
    Sheet sheet(width, height);
    sheet.canvas.Pen.Width = c.pen_width;
    sheet.canvas.MoveTo(c.from.X, c.from.Y);
    sheet.canvas.LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(Drawn(sheet.bitmap), c.expected);
    EXPECT_EQ(sheet.canvas.PenPos(), c.to);
    EXPECT_EQ(sheet.canvas.TakeChangedRect(), PaintedBox(sheet.bitmap));
  }
}

// The end point is never painted: (0,1) to (4,1) paints x = 0 to 3, and a line from (2,2) to
// itself paints nothing.
TEST(CanvasLine, ThinPenPaintsFromStartUpToButWithoutEnd) {
  CheckLines(
      5, 5,
      {
          {{0, 1}, {4, 1}, 1, Rows({".....", "####.", ".....", ".....", "....."})},
          {{4, 1}, {0, 1}, 1, Rows({".....", ".####", ".....", ".....", "....."})},
          {{2, 0}, {2, 4}, 1, Rows({"..#..", "..#..", "..#..", "..#..", "....."})},
          {{0, 0}, {4, 4}, 1, Rows({"#....", ".#...", "..#..", "...#.", "....."})},
          {{4, 0}, {0, 4}, 1, Rows({"....#", "...#.", "..#..", ".#...", "....."})},
          // Halfway between two rows goes to the upper one, in either direction.
          {{0, 0}, {4, 2}, 1, Rows({"##...", "..##.", ".....", ".....", "....."})},
          {{4, 2}, {0, 0}, 1, Rows({".#...", "..##.", "....#", ".....", "....."})},
          {{1, 0}, {3, 4}, 1, Rows({".#...", ".#...", "..#..", "..#..", "....."})},
          {{2, 2}, {2, 2}, 1, Rows({".....", ".....", ".....", ".....", "....."})},
          // Widths up to 1 are the thin pen.
          {{0, 1}, {4, 1}, 0, Rows({".....", "####.", ".....", ".....", "....."})},
          {{0, 1}, {4, 1}, -7, Rows({".....", "####.", ".....", ".....", "....."})},
          // Lines through far-away points keep their direction inside the bitmap.
          {{kMin, kMin}, {kMax, kMax}, 1, Rows({"#....", ".#...", "..#..", "...#.", "....#"})},
          {{kMax, 3}, {kMin, 3}, 1, Rows({".....", ".....", ".....", "#####", "....."})},
          {{2, kMin}, {2, 2}, 1, Rows({"..#..", "..#..", ".....", ".....", "....."})},
      });
}

// For width 3 from (2,4) to (5,4), the round ends reach exactly one pixel beyond both ends: x runs
// from 1 to 6. Row 2 is out because its distance, 2, is more than 1.5.
TEST(CanvasLine, WidePenIsExactlyItsWidthAcrossWithRoundEnds) {
  CheckLines(8, 8,
             {
                 {{2, 4},
                  {5, 4},
                  3,
                  Rows({"........", "........", "........", ".######.", ".######.", ".######.",
                        "........", "........"})},
                 // An even pen leans up and left by the half pixel it cannot centre.
                 {{4, 2},
                  {4, 5},
                  4,
                  Rows({"...##...", "..####..", "..####..", "..####..", "..####..", "..####..",
                        "...##...", "........"})},
                 {{2, 2},
                  {5, 5},
                  3,
                  Rows({"........", ".###....", ".####...", ".#####..", "..#####.", "...####.",
                        "....###.", "........"})},
                 {{3, 3},
                  {3, 3},
                  5,
                  Rows({"........", "..###...", ".#####..", ".#####..", ".#####..", "..###...",
                        "........", "........"})},
                 {{kMin, 1},
                  {kMax, 1},
                  2,
                  Rows({"########", "########", "........", "........", "........", "........",
                        "........", "........"})},
             });
}

// A point list, a pen width and the expected picture after Polygon.
struct PolygonCase {
  std::vector<TPoint> points;
  std::int32_t pen_width;
  std::string expected;
};

// Fill and outline apply the half-open rules. In the clipped case, rows 0 to 2 are filled; row 3
// is the bottom side, which the fill leaves out and the outline paints. A single point paints
// nothing with a thin pen, but a 3 x 3 dot with a pen of 3, since the corners are within 1.5.
TEST(CanvasPolygon, FillsEvenOddThenOutlinesEverySide) {
  const PolygonCase cases[] = {
      {{{1, 1}, {4, 1}, {4, 4}, {1, 4}},
       1,
       Rows({"......", ".####.", ".#oo#.", ".#oo#.", ".####.", "......"})},
      {{{1, 1}, {5, 1}, {1, 5}},
       1,
       Rows({"......", ".#####", ".#oo#.", ".#o#..", ".##...", ".#...."})},
      // Traced twice, every pixel is crossed an even number of times: no fill.
      {{{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}, {4, 1}, {4, 4}, {1, 4}},
       1,
       Rows({"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"})},
      // No area, still an outline, end points included.
      {{{1, 1}, {3, 3}, {5, 5}},
       1,
       Rows({"......", ".#....", "..#...", "...#..", "....#.", ".....#"})},
      {{{2, 2}}, 1, Rows({"......", "......", "......", "......", "......", "......"})},
      {{{2, 2}}, 3, Rows({"......", ".###..", ".###..", ".###..", "......", "......"})},
      {{}, 3, Rows({"......", "......", "......", "......", "......", "......"})},
      // Clipped on every side.
      {{{-9, -9}, {kMax, -9}, {kMax, 3}, {-9, 3}},
       1,
       Rows({"oooooo", "oooooo", "oooooo", "######", "......", "......"})},
  };
  for (const PolygonCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.points.size() << " points, pen " << c.pen_width);
    Sheet sheet(6, 6);
    sheet.canvas.Pen.Width = c.pen_width;
    sheet.canvas.MoveTo(3, 0);
    sheet.canvas.Polygon(c.points);
    EXPECT_EQ(Drawn(sheet.bitmap), c.expected);
    EXPECT_EQ(sheet.canvas.PenPos(), (TPoint{3, 0})) << "Polygon leaves the pen position alone";
    EXPECT_EQ(sheet.canvas.TakeChangedRect(), PaintedBox(sheet.bitmap));
  }
}

TEST(CanvasCopyRect, CopiesSameSizeBlockClippedToBothBitmaps) {
  struct Case {
    TRect dest;
    TRect source_rect;
    bool within_one_bitmap;
    std::string expected;
    TRect changed;
  };
  // Destination pixels map to the source by the offset between the two rectangles' top-left
  // corners, clipped to both rectangles and both bitmaps. In the second case, only destination
  // (0,0) is inside, and it takes source (1,1), a '#'. In the first in-bitmap case, (3,2) must get
  // the '.' from the original (2,1), not the 'o' the copy wrote there first.
  const Case cases[] = {
      {{2, 1, 4, 3}, {0, 0, 2, 2}, false, Rows({"....", "..#o", "..o#"}), {2, 1, 4, 3}},
      {{-1, -1, 1, 1}, {0, 0, 2, 2}, false, Rows({"#...", "....", "...."}), {0, 0, 1, 1}},
      {{0, 0, 2, 2}, {-1, 0, 1, 2}, false, Rows({".#..", ".o..", "...."}), {1, 0, 2, 2}},
      {{3, 2, kMax, kMax}, {0, 0, kMax, kMax}, false, Rows({"....", "....", "...#"}), {3, 2, 4, 3}},
      {{kMin, kMin, kMax, kMax}, {0, 0, 4, 3}, false, Rows({"....", "....", "...."}), {}},
      // Overlapping moves inside one bitmap read every pixel before overwriting it.
      {{1, 1, 4, 3}, {0, 0, 3, 2}, true, Rows({"#o..", "o#o.", ".o#."}), {1, 1, 4, 3}},
      {{0, 0, 3, 2}, {1, 1, 4, 3}, true, Rows({"#...", ".ox.", "..ox"}), {0, 0, 3, 2}},
      {{1, 0, 4, 1}, {0, 0, 3, 1}, true, Rows({"##o.", "o#..", "..ox"}), {1, 0, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dest " << c.dest.Left << "," << c.dest.Top << ", source "
                                      << c.source_rect.Left << "," << c.source_rect.Top);
    Sheet source(4, 3);
    Paint(source.bitmap, {"#o..", "o#..", "..ox"});
    Sheet dest(4, 3);
    // In-bitmap cases copy onto the source sheet itself.
    Sheet& target = c.within_one_bitmap ? source : dest;
    target.canvas.CopyRect(c.dest, source.canvas, c.source_rect);
    EXPECT_EQ(Drawn(target.bitmap), c.expected);
    EXPECT_EQ(target.canvas.TakeChangedRect(), c.changed);
  }
}

TEST(Canvas, ChangedRectCollectsEveryCallUntilTaken) {
  Sheet sheet(10, 10);
  sheet.canvas.FillRect(TRect{1, 1, 3, 2});
  sheet.canvas.MoveTo(6, 8);
  sheet.canvas.LineTo(8, 8);
  sheet.canvas.MoveTo(-50, -50);
  sheet.canvas.LineTo(-50, 50);  // entirely outside: adds nothing
  // The fill covers {1,1,3,2} and the line paints (6,8) and (7,8), so the union is {1,1,8,9}.
  EXPECT_EQ(sheet.canvas.TakeChangedRect(), (TRect{1, 1, 8, 9}));
  // Taking the rectangle clears it.
  EXPECT_TRUE(sheet.canvas.TakeChangedRect().IsEmpty());
}

// --- Whole rules against the pixel-by-pixel references ---

TEST(CanvasLine, ThinPenMatchesNearestPixelRuleForAnyCoordinates) {
  Coordinates random(1);
  // ASSERT rather than EXPECT stops at the first mismatch, so one failing rule does not print 3000
  // failures.
  for (int i = 0; i < 3000; ++i) {
    const TPoint from{random.Next(), random.Next()};
    // Aim half of the lines through the bitmap from wherever they start.
    TPoint to{random.Next(), random.Next()};
    if (i % 2 == 0) {
      // Reflects the start through a pixel of the bitmap, give or take 3, so the line's midpoint
      // lies near the bitmap. The result is clamped to int32.
      const auto aim = [&](std::int32_t start, std::int32_t target) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            2 * std::int64_t{target} - start + random.Within(-3, 3), kMin, kMax));
      };
      to = TPoint{aim(from.X, random.Within(0, 11)), aim(from.Y, random.Within(0, 9))};
    }
    Sheet sheet(12, 10);
    sheet.canvas.MoveTo(from.X, from.Y);
    sheet.canvas.LineTo(to.X, to.Y);
    Picture expected(12, 10);
    ReferenceLine(expected, from, to, '#');
    ASSERT_EQ(Drawn(sheet.bitmap), expected.text) << Describe({from, to});
    ASSERT_EQ(sheet.canvas.TakeChangedRect(), PaintedBox(sheet.bitmap)) << Describe({from, to});
  }
}

TEST(CanvasLine, WidePenMatchesDistanceRule) {
  Coordinates random(2);
  // Up to 2^24: past the range where the canvas keeps to 64-bit arithmetic.
  const auto far = [&] { return random.Within(-(1 << 24), 1 << 24); };
  for (int i = 0; i < 3000; ++i) {
    // Every 50th line gets a pen of up to 5000; the rest get pens of 2 to 9.
    const std::int32_t pen_width = i % 50 == 0 ? random.Within(2, 5000) : random.Within(2, 9);
    TPoint from{random.Within(-12, 24), random.Within(-12, 24)};
    TPoint to{random.Within(-12, 24), random.Within(-12, 24)};
    // Every third line starts up to 2^24 away and is mirrored through a pixel of the bitmap, so it
    // still crosses the bitmap.
    if (i % 3 == 1) {
      from = TPoint{far(), far()};
      to = TPoint{2 * random.Within(0, 11) - from.X + random.Within(-3, 3),
                  2 * random.Within(0, 9) - from.Y + random.Within(-3, 3)};
    }
    Sheet sheet(12, 10);
    sheet.canvas.Pen.Width = pen_width;
    sheet.canvas.MoveTo(from.X, from.Y);
    sheet.canvas.LineTo(to.X, to.Y);
    Picture expected(12, 10);
    ReferenceWideLine(expected, from, to, pen_width, '#');
    ASSERT_EQ(Drawn(sheet.bitmap), expected.text) << Describe({from, to}) << "pen " << pen_width;
    ASSERT_EQ(sheet.canvas.TakeChangedRect(), PaintedBox(sheet.bitmap)) << Describe({from, to});
  }
}

TEST(CanvasPolygon, MatchesEvenOddFillAndLineRules) {
  Coordinates random(3);
  for (int i = 0; i < 2000; ++i) {
    // Up to 24 points: past the number that fits the canvas's stack arrays.
    std::vector<TPoint> points(static_cast<std::size_t>(random.Within(1, 24)));
    for (TPoint& point : points) point = TPoint{random.Next(), random.Next()};
    Sheet sheet(12, 10);
    sheet.canvas.Polygon(points);
    Picture expected(12, 10);
    // The fill goes first and the outline is drawn over it, as Polygon paints them.
    ReferenceFill(expected, points, 'o');
    for (std::size_t k = 0; k < points.size(); ++k) {
      // Side k runs from the previous point to point k, with the last wrapping round to the first,
      // so the outline is closed.
      ReferenceLine(expected, points[(k + points.size() - 1) % points.size()], points[k], '#');
    }
    std::string described;
    for (const TPoint point : points) described += Describe({point});
    ASSERT_EQ(Drawn(sheet.bitmap), expected.text) << described;
    ASSERT_EQ(sheet.canvas.TakeChangedRect(), PaintedBox(sheet.bitmap)) << described;
  }
}

// The fill's fast path for convex quadrilaterals inside the bitmap, on its own since an outline
// would hide its borders: the rule's pixels when it takes a quadrilateral, nothing when it
// declines one, and Polygon the same through either path.
TEST(CanvasPolygon, ConvexQuadFastPathMatchesEvenOddFill) {
  struct Case {
    std::array<TPoint, 4> corners;
    bool taken;
  };
  // The fill is tested on its own: taken means a value is returned, declined means nullopt.
  const Case cases[] = {
      {{{{1, 1}, {4, 1}, {4, 4}, {1, 4}}}, true},
      {{{{1, 4}, {4, 4}, {4, 1}, {1, 1}}}, true},      // the other way round
      {{{{0, 0}, {12, 0}, {12, 10}, {0, 10}}}, true},  // corners on the right and bottom borders
      {{{{1, 1}, {4, 4}, {4, 1}, {1, 4}}}, false},     // crossed
      {{{{1, 1}, {6, 1}, {3, 2}, {3, 6}}}, false},     // a dart
      {{{{1, 1}, {6, 1}, {6, 1}, {1, 6}}}, true},      // a repeated corner
      {{{{1, 1}, {3, 1}, {6, 1}, {3, 5}}}, true},      // three corners on one side
      {{{{1, 1}, {6, 1}, {3, 1}, {3, 5}}}, false},     // turning back along a side
      {{{{1, 1}, {3, 3}, {5, 5}, {2, 2}}}, false},     // no area
      {{{{-1, 1}, {4, 1}, {4, 4}, {1, 4}}}, false},    // a corner outside
      {{{{1, 1}, {4, 1}, {4, 11}, {1, 4}}}, false},
  };
  for (const Case& c : cases) {
    Sheet sheet(12, 10);
    // Only whether the quadrilateral is taken is checked here. The pixels are checked by the
    // random cases below.
    EXPECT_EQ(raster::FillConvexQuad(sheet.bitmap, c.corners, ColorToPixel(kPaint)).has_value(),
              c.taken)
        << Describe({c.corners[0], c.corners[1], c.corners[2], c.corners[3]});
  }

  // Faces up to 16 pixels wide are filled four pixels at a time, wider ones row by row; the
  // larger sheet has room for both.
  Coordinates random(5);
  for (const auto& [w, h] : {std::pair{12, 10}, std::pair{40, 24}}) {
    SCOPED_TRACE(::testing::Message() << "sheet " << w << "x" << h);
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
      std::array<TPoint, 4> corners;
      for (TPoint& corner : corners) {
        // Corners fall up to one pixel outside the sheet, so some quadrilaterals must be declined
        // for that reason alone.
        corner = TPoint{random.Within(-1, w + 1), random.Within(-1, h + 1)};
      }
      // Corners at centre + u, + v, - u and - v. Since v is u turned by a right angle, give or
      // take 2, they go round the centre in order.
      if (i % 2 == 0) {  // a turned square as a cube shows it, give or take a pixel per corner
        const std::int32_t reach = h / 3;
        const TPoint centre{random.Within(reach + 1, w - reach - 1),
                            random.Within(reach + 1, h - reach - 1)};
        const TPoint u{random.Within(-reach, reach), random.Within(-reach, reach)};
        const TPoint v{-u.Y + random.Within(-2, 2), u.X + random.Within(-2, 2)};
        const std::array<TPoint, 4> offsets = {{u, v, {-u.X, -u.Y}, {-v.X, -v.Y}}};
        for (std::size_t k = 0; k < 4; ++k) {
          corners[k] = TPoint{centre.X + offsets[k].X + random.Within(-1, 1),
                              centre.Y + offsets[k].Y + random.Within(-1, 1)};
        }
      }
      const std::vector<TPoint> points(corners.begin(), corners.end());
      const std::string described = Describe({corners[0], corners[1], corners[2], corners[3]});
      Sheet sheet(w, h);
      const std::optional<TRect> changed =
          raster::FillConvexQuad(sheet.bitmap, corners, ColorToPixel(kPaint));
      Picture expected(w, h);
      if (changed) {
        ++taken;
        ReferenceFill(expected, points, 'o');
        const TRect painted = PaintedBox(sheet.bitmap);
        // changed may be larger than the painted box, but it must contain it and lie inside the
        // sheet.
        ASSERT_TRUE(painted.IsEmpty() || changed->United(painted) == *changed) << described;
        ASSERT_EQ(*changed, changed->Intersected(TRect{0, 0, w, h})) << described;
      }
      // A declined quadrilateral leaves the expected picture white, so it must not have painted
      // anything.
      ASSERT_EQ(Drawn(sheet.bitmap), expected.text) << described;

      Sheet outlined(w, h);
      outlined.canvas.Polygon(points);
      Picture expected_outlined(w, h);
      ReferenceFill(expected_outlined, points, 'o');
      for (std::size_t k = 0; k < points.size(); ++k) {
        // (k + 3) % 4 is the corner before k.
        ReferenceLine(expected_outlined, points[(k + 3) % 4], points[k], '#');
      }
      ASSERT_EQ(Drawn(outlined.bitmap), expected_outlined.text) << described;
      ASSERT_EQ(outlined.canvas.TakeChangedRect(), PaintedBox(outlined.bitmap)) << described;
    }
    // Both kinds come in plenty.
    EXPECT_GT(taken, 4000);
    EXPECT_LT(taken, 16000);
  }
}

// Every operation with any coordinates: nothing written outside the bitmap (AddressSanitizer
// watches the buffer) and every changed pixel inside the reported rectangle.
TEST(Canvas, AnyCoordinatesOnlyChangePixelsInsideTheChangedRect) {
  Coordinates random(4);
  // The bitmap is kept across all operations, so each one draws over the results of earlier ones.
  TBitmap bitmap(9, 7);
  TBitmap other(5, 6);
  TCanvas& canvas = bitmap.Canvas();
  other.Canvas().Brush.Color = kOther;
  other.Canvas().FillRect(TRect{1, 1, 4, 5});
  // Pen widths run from the int32 limits, through widths up to 1 (the thin pen), to very wide
  // pens.
  const std::int32_t widths[] = {kMin, -1, 0, 1, 2, 3, 4, 7, 1 << 20, (1 << 20) + 1, kMax};
  const auto next_rect = [&] {
    return TRect{random.Next(), random.Next(), random.Next(), random.Next()};
  };
  std::vector<TPoint> points;
  for (int i = 0; i < 20000; ++i) {
    // A copy of the pixels before the operation, for the comparison afterwards.
    const std::vector<Pixel> before(bitmap.Pixels().begin(), bitmap.Pixels().end());
    canvas.Pen.Color = static_cast<TColor>(random.Within(0, 0xFFFFFF));
    canvas.Brush.Color = static_cast<TColor>(random.Within(0, 0xFFFFFF));
    canvas.Pen.Width = widths[static_cast<std::size_t>(random.Pick(std::size(widths)))];
    const int operation = random.Pick(5);
    switch (operation) {
      case 0:
        canvas.FillRect(next_rect());
        break;
      case 1:
        canvas.MoveTo(random.Next(), random.Next());
        canvas.LineTo(random.Next(), random.Next());
        break;
      case 2:
        points.resize(static_cast<std::size_t>(random.Within(0, 24)));
        for (TPoint& point : points) point = TPoint{random.Next(), random.Next()};
        canvas.Polygon(points);
        break;
      case 3:
        canvas.CopyRect(next_rect(), other.Canvas(), next_rect());
        break;
      // Case 4 copies the canvas onto itself, so the two rectangles may overlap.
      default:
        canvas.CopyRect(next_rect(), canvas, next_rect());
        break;
    }
    const TRect changed = canvas.TakeChangedRect();
    // The reported rectangle must lie within the 9 x 7 bitmap.
    ASSERT_EQ(changed, changed.Intersected(TRect{0, 0, 9, 7})) << "operation " << operation;
    for (std::int32_t y = 0; y < 7; ++y) {
      for (std::int32_t x = 0; x < 9; ++x) {
        const bool inside =
            x >= changed.Left && x < changed.Right && y >= changed.Top && y < changed.Bottom;
        // Pixel (x, y) is at y * 9 + x in the copy taken before the operation.
        ASSERT_TRUE(inside || bitmap.Scanline(y)[x] == before[static_cast<std::size_t>(y * 9 + x)])
            << "operation " << operation << " changed (" << x << "," << y << ") outside";
      }
    }
  }
}

}  // namespace
}  // namespace quarlo

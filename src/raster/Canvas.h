// Our stand-in for the platform's off-screen bitmap and its canvas: a 32-bit pixel buffer and the
// few drawing operations the saver uses, with the classic GDI pixel rules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quarlo {

// Colour value as the drawing code passes it: red + green * 256 + blue * 65536.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// Pixels in memory are 0xFFRRGGBB (X11 TrueColor and QImage::Format_RGB32 on little-endian).
using Pixel = std::uint32_t;
[[nodiscard]] constexpr Pixel ColorToPixel(TColor color) {
  const auto c = static_cast<std::uint32_t>(color);
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
[[nodiscard]] constexpr TColor PixelToColor(Pixel pixel) {
  return static_cast<TColor>(((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16));
}

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are exclusive, as in GDI.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  [[nodiscard]] bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  [[nodiscard]] std::int32_t Width() const { return Right - Left; }
  [[nodiscard]] std::int32_t Height() const { return Bottom - Top; }
  // Smallest rectangle holding both; an empty one adds nothing.
  void Unite(const TRect& other);
  [[nodiscard]] TRect United(const TRect& other) const;
  void Intersect(const TRect& other);
  [[nodiscard]] TRect Intersected(const TRect& other) const;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Inline: every drawing operation calls these, thousands of times a frame.
inline void TRect::Unite(const TRect& other) {
  if (other.IsEmpty()) {
    if (IsEmpty()) *this = {};
    return;
  }
  if (IsEmpty()) {
    *this = other;
    return;
  }
  Left = std::min(Left, other.Left);
  Top = std::min(Top, other.Top);
  Right = std::max(Right, other.Right);
  Bottom = std::max(Bottom, other.Bottom);
}

inline TRect TRect::United(const TRect& other) const {
  TRect result = *this;
  result.Unite(other);
  return result;
}

inline void TRect::Intersect(const TRect& other) {
  Left = std::max(Left, other.Left);
  Top = std::max(Top, other.Top);
  Right = std::min(Right, other.Right);
  Bottom = std::min(Bottom, other.Bottom);
  if (IsEmpty()) *this = {};
}

inline TRect TRect::Intersected(const TRect& other) const {
  TRect result = *this;
  result.Intersect(other);
  return result;
}

struct TPen {
  TColor Color = clBlack;
  std::int32_t Width = 1;
};

struct TBrush {
  TColor Color = clWhite;
};

class TBitmap;

// Memory that a bitmap's pixels can live in instead of its own, such as memory that the display
// server reads frames from.
class PixelMemory {
 public:
  virtual ~PixelMemory() = default;
  [[nodiscard]] virtual Pixel* Pixels() = 0;
  // How many pixels it holds.
  [[nodiscard]] virtual std::size_t Size() const = 0;
};

// Draws into one bitmap. Every operation clips to the bitmap, so any coordinates are safe.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : m_bitmap(&bitmap) {}

  TPen Pen;
  TBrush Brush;

  // Fills with the brush; the right column and the bottom row are left out.
  void FillRect(const TRect& rect);
  void MoveTo(std::int32_t x, std::int32_t y) { m_pen_pos = TPoint{x, y}; }
  // Draws with the pen from the pen position to (x, y), leaving out the end point when the pen is
  // 1 pixel wide; a wider pen draws a line of that width with round ends.
  void LineTo(std::int32_t x, std::int32_t y);
  // Fills with the brush and outlines with the pen, the closing side included.
  void Polygon(std::span<const TPoint> points);
  // Plain same-size copy of source_rect of source to dest (the sizes of the two must agree).
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& source_rect);

  [[nodiscard]] TPoint PenPos() const { return m_pen_pos; }
  // The rectangle changed since the last call (empty when nothing changed); resets it.
  [[nodiscard]] TRect TakeChangedRect();
  // Adds to the changed rectangle, for a caller that took it apart piece by piece.
  void NoteChanged(const TRect& rect) { m_changed.Unite(rect); }

 private:
  friend class TBitmap;  // a new size changes every pixel

  // One polygon side as the fill walks down the rows: its crossing with row y is x + rem / dy.
  struct EdgeWalk {
    std::int64_t x = 0;
    std::int64_t rem = 0;
    std::int64_t x_step = 0;
    std::int64_t rem_step = 0;
    std::int64_t dy = 1;
    std::int64_t first_row = 0;
    std::int64_t last_row = 0;
  };

  [[nodiscard]] TRect Bounds() const;
  void FillPolygon(std::span<const TPoint> points);
  [[nodiscard]] bool OutlineInside(std::span<const TPoint> points);
  void FillEdgeRows(std::span<EdgeWalk> edges, std::span<std::int64_t> crossings,
                    std::int64_t first_row, std::int64_t last_row);

  TBitmap* m_bitmap;
  TPoint m_pen_pos;
  TRect m_changed;
  // Polygons with more sides than fit on the stack reuse these, so they allocate once.
  std::vector<EdgeWalk> m_edge_scratch;
  std::vector<std::int64_t> m_crossing_scratch;
};

class TBitmap {
 public:
  TBitmap() : m_canvas(*this) {}
  TBitmap(std::int32_t width, std::int32_t height) : m_canvas(*this) { SetSize(width, height); }
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // A new size starts white, as a new bitmap does; negative sizes count as 0.
  void SetSize(std::int32_t width, std::int32_t height);
  [[nodiscard]] std::int32_t Width() const { return m_width; }
  [[nodiscard]] std::int32_t Height() const { return m_height; }
  [[nodiscard]] TCanvas& Canvas() { return m_canvas; }
  [[nodiscard]] const TCanvas& Canvas() const { return m_canvas; }

  [[nodiscard]] Pixel* Scanline(std::int32_t y) {
    return m_data + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
  }
  [[nodiscard]] const Pixel* Scanline(std::int32_t y) const {
    return m_data + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
  }
  [[nodiscard]] std::span<const Pixel> Pixels() const {
    return {m_data, static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)};
  }
  // Moves the picture into memory, where the bitmap keeps its pixels until its size changes;
  // null moves it back into memory of its own. False, leaving the pixels where they are, when
  // memory holds fewer than Width() * Height().
  bool UseMemory(std::shared_ptr<PixelMemory> memory);
  // The memory the pixels live in, null while they are the bitmap's own.
  [[nodiscard]] const PixelMemory* Memory() const { return m_memory.get(); }
  [[nodiscard]] TColor ColorAt(std::int32_t x, std::int32_t y) const {
    return PixelToColor(Scanline(y)[x]);
  }

 private:
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::vector<Pixel> m_pixels;
  std::shared_ptr<PixelMemory> m_memory;
  Pixel* m_data = nullptr;  // m_pixels' or m_memory's
  TCanvas m_canvas;
};

}  // namespace quarlo

#include "ui/win32/ButtonGlyphs.h"

#include <array>
#include <vector>

namespace quarlo {
namespace {

// Drawn on a 16 x 16 grid and scaled; the colours of the classic button glyphs.
constexpr TColor kTickColor = 0x008000;   // green
constexpr TColor kCrossColor = 0x0000C0;  // red
constexpr TColor kTransparent = 0x000000;
constexpr std::int32_t kGrid = 16;

constexpr std::array<TPoint, 6> kTick = {{{2, 8}, {6, 12}, {14, 4}, {14, 7}, {6, 15}, {2, 11}}};
// The cross as two bars, each a quadrilateral.
constexpr std::array<TPoint, 4> kBarDown = {{{3, 2}, {14, 13}, {13, 14}, {2, 3}}};
constexpr std::array<TPoint, 4> kBarUp = {{{13, 2}, {14, 3}, {3, 14}, {2, 13}}};

template <std::size_t N>
void FillScaled(TCanvas& canvas, const std::array<TPoint, N>& shape, std::int32_t size) {
  std::array<TPoint, N> points{};
  for (std::size_t i = 0; i < N; ++i) {
    points[i] = {shape[i].X * size / kGrid, shape[i].Y * size / kGrid};
  }
  canvas.Polygon(points);
}

}  // namespace

void DrawButtonGlyph(GlyphKind kind, std::int32_t size, TBitmap& bitmap) {
  bitmap.SetSize(size, size);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = kTransparent;
  canvas.FillRect({0, 0, size + 1, size + 1});
  const TColor color = kind == GlyphKind::kOk ? kTickColor : kCrossColor;
  canvas.Brush.Color = color;
  canvas.Pen.Color = color;
  canvas.Pen.Width = 1;
  if (kind == GlyphKind::kOk) {
    FillScaled(canvas, kTick, size);
  } else {
    FillScaled(canvas, kBarDown, size);
    FillScaled(canvas, kBarUp, size);
  }
}

OwnedIcon MakeButtonGlyph(GlyphKind kind, std::int32_t size) {
  TBitmap glyph;
  DrawButtonGlyph(kind, size, glyph);

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = size;
  header.bV5Height = -size;  // top-down, as the raster's rows
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  auto* out = static_cast<Pixel*>(bits);
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      // Black is the background: every drawn pixel has a colour.
      const Pixel pixel = glyph.Scanline(y)[x] & 0x00FFFFFFu;
      out[y * size + x] = pixel == 0 ? 0 : pixel | 0xFF000000u;
    }
  }
  // The alpha channel decides; the mask only has to exist. Rows of a plain bitmap are whole words.
  const std::vector<std::uint8_t> clear(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, clear.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = color;
  OwnedIcon icon(CreateIconIndirect(&info));
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

}  // namespace quarlo

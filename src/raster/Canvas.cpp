#include "raster/Canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace quarlo {

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The same size keeps the picture, as the VCL bitmap does.
  if (width == m_width && height == m_height) return;
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                            ColorToPixel(clWhite));
  m_pixels.swap(pixels);
  m_memory.reset();
  m_data = m_pixels.data();
  m_width = width;
  m_height = height;
  m_canvas.m_changed = width > 0 && height > 0 ? TRect{0, 0, width, height} : TRect{};
}

bool TBitmap::UseMemory(std::shared_ptr<PixelMemory> memory) {
  const std::span<const Pixel> picture = Pixels();
  if (memory) {
    if (memory->Size() < picture.size()) return false;
    std::copy(picture.begin(), picture.end(), memory->Pixels());
    m_pixels = {};
    m_data = memory->Pixels();
  } else {
    if (!m_memory) return true;
    std::vector<Pixel> own(picture.begin(), picture.end());
    m_pixels.swap(own);
    m_data = m_pixels.data();
  }
  m_memory = std::move(memory);
  return true;
}

TRect TCanvas::Bounds() const { return TRect{0, 0, m_bitmap->Width(), m_bitmap->Height()}; }

void TCanvas::FillRect(const TRect& rect) {
  const TRect clip = rect.Intersected(Bounds());
  if (clip.IsEmpty()) return;
  const Pixel pixel = ColorToPixel(Brush.Color);
  const auto width = static_cast<std::size_t>(clip.Width());
  for (std::int32_t y = clip.Top; y < clip.Bottom; ++y) {
    std::fill_n(m_bitmap->Scanline(y) + clip.Left, width, pixel);
  }
  m_changed.Unite(clip);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& source_rect) {
  TBitmap& to = *m_bitmap;
  const TBitmap& from = *source.m_bitmap;
  // 64 bits: the width of a rectangle spanning the int32 range does not fit 32.
  using I64 = std::int64_t;
  const I64 width =
      std::min(I64{dest.Right} - dest.Left, I64{source_rect.Right} - source_rect.Left);
  const I64 height =
      std::min(I64{dest.Bottom} - dest.Top, I64{source_rect.Bottom} - source_rect.Top);
  // Offsets k into the copied block that land inside both bitmaps.
  const I64 x_begin = std::max({I64{0}, -I64{dest.Left}, -I64{source_rect.Left}});
  const I64 x_end =
      std::min({width, I64{to.Width()} - dest.Left, I64{from.Width()} - source_rect.Left});
  const I64 y_begin = std::max({I64{0}, -I64{dest.Top}, -I64{source_rect.Top}});
  const I64 y_end =
      std::min({height, I64{to.Height()} - dest.Top, I64{from.Height()} - source_rect.Top});
  if (x_begin >= x_end || y_begin >= y_end) return;

  const auto dest_x = static_cast<std::int32_t>(dest.Left + x_begin);
  const auto source_x = static_cast<std::int32_t>(source_rect.Left + x_begin);
  const auto bytes = static_cast<std::size_t>(x_end - x_begin) * sizeof(Pixel);
  const auto copy_row = [&](I64 k) {
    const auto dest_y = static_cast<std::int32_t>(dest.Top + k);
    const auto source_y = static_cast<std::int32_t>(source_rect.Top + k);
    // memmove: source and destination rows may be the same row of the same bitmap.
    std::memmove(to.Scanline(dest_y) + dest_x, from.Scanline(source_y) + source_x, bytes);
  };
  // Within one bitmap, a block moving down is copied from the bottom so no row is read after it
  // was overwritten.
  if (&to == &from && dest.Top > source_rect.Top) {
    for (I64 k = y_end - 1; k >= y_begin; --k) copy_row(k);
  } else {
    for (I64 k = y_begin; k < y_end; ++k) copy_row(k);
  }
  m_changed.Unite(TRect{dest_x, static_cast<std::int32_t>(dest.Top + y_begin),
                        static_cast<std::int32_t>(dest.Left + x_end),
                        static_cast<std::int32_t>(dest.Top + y_end)});
}

TRect TCanvas::TakeChangedRect() { return std::exchange(m_changed, TRect{}); }

}  // namespace quarlo

// Pixels in memory that the compositor reads: a memfd mapped here and shared as one wl_buffer, so
// that a bitmap living in it goes to the screen with no copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "raster/Canvas.h"

struct wl_shm;
struct wl_buffer;

namespace quarlo {

class ShmPixels final : public PixelMemory {
 public:
  // width x height pixels, black (the memory is untouched zero pages until drawn on); null when
  // the memory or the buffer cannot be had.
  [[nodiscard]] static std::shared_ptr<ShmPixels> Create(wl_shm* shm, std::int32_t width,
                                                         std::int32_t height);
  ~ShmPixels() override;
  ShmPixels(const ShmPixels&) = delete;
  ShmPixels& operator=(const ShmPixels&) = delete;

  [[nodiscard]] Pixel* Pixels() override { return m_pixels; }
  [[nodiscard]] std::size_t Size() const override { return m_count; }
  [[nodiscard]] wl_buffer* Buffer() const { return m_buffer; }
  [[nodiscard]] std::int32_t Width() const { return m_width; }
  [[nodiscard]] std::int32_t Height() const { return m_height; }

 private:
  ShmPixels() = default;

  Pixel* m_pixels = nullptr;
  std::size_t m_count = 0;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  wl_buffer* m_buffer = nullptr;
};

}  // namespace quarlo

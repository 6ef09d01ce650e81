/*
 * Encodes bitmaps with EncodeStoredPng and decodes them with libpng's simplified reader. The test
 * checks that the decoded size matches and that each decoded RGB triple equals bits 16–23, 8–15
 * and 0–7 of the bitmap's Pixel.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "StoredPng.h"

namespace quarlo {
namespace {

// What libpng reads back, 8-bit RGB.
std::vector<std::uint8_t> Decode(const std::string& bytes, std::uint32_t& width,
                                 std::uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // On a failure, Decode returns empty and leaves width and height at 0, so the size assertions
  // report it.
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return {};
  // RGB asks libpng to convert to three bytes per pixel with no alpha, matching the stride of 3
  // used when comparing.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng use packed rows.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  width = image.width;
  height = image.height;
  return rgb;
}

// Sizes around the stored block's 65535 bytes, so that rows straddle blocks.
TEST(StoredPng, LibpngReadsBackEveryPixel) {
  struct Case {
    std::int32_t width, height;
  };
  // 21845 × 3 = 65535 bytes of RGB per row. With the row's filter byte, one row just overflows a
  // block, and two rows straddle a boundary.
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{21845, 1}, Case{21845, 2}, Case{300, 301}}) {
    TBitmap bitmap;
    bitmap.SetSize(c.width, c.height);
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x) {
        // The pattern is masked to 24 bits and varies with both x and y, so swapped or shifted
        // pixels show up.
        bitmap.Scanline(y)[x] = ColorToPixel((x * 7 + y * 13) & 0xFFFFFF);
      }
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> rgb = Decode(EncodeStoredPng(bitmap), width, height);
    ASSERT_EQ(width, static_cast<std::uint32_t>(c.width)) << c.width << "x" << c.height;
    ASSERT_EQ(height, static_cast<std::uint32_t>(c.height));
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x) {
        const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                        static_cast<std::size_t>(x)) *
                       3;
        const Pixel p = bitmap.Scanline(y)[x];
        ASSERT_EQ(rgb[i], (p >> 16) & 0xFFu) << x << "," << y;
        ASSERT_EQ(rgb[i + 1], (p >> 8) & 0xFFu) << x << "," << y;
        ASSERT_EQ(rgb[i + 2], p & 0xFFu) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quarlo

// How frame pixels travel to a window in ZPixmap put-image requests: which window formats take our
// 0xFFRRGGBB pixels as they are, and how a rectangle is cut to fit the server's request limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/Canvas.h"

namespace quarlo {

// What the server says about a window's pixels.
struct WindowFormat {
  std::uint8_t depth = 0;         // 0 for an input-only window
  std::uint8_t visual_class = 0;  // XCB_VISUAL_CLASS_*
  std::uint32_t red_mask = 0;
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
  std::uint8_t bits_per_pixel = 0;  // of the depth's pixmap format; 0 when the server has none
  bool msb_first = false;           // the server's image byte order
};

// Empty when our pixels suit the window (24- or 32-bit TrueColor, 8 bits a channel in 32-bit
// pixels, alpha 0xFF already set); otherwise one line on why not.
[[nodiscard]] std::string UnsupportedFormat(const WindowFormat& format);

// Bytes a put-image request needs besides its pixels (with the big-requests length word).
inline constexpr std::size_t kPutImageHeaderBytes = 28;

// Cuts rect into pieces, each of which fits one put-image request of at most max_request_bytes:
// bands of whole rows, or pieces of one row when a single row is too long. Empty when rect is empty
// or not even one pixel fits.
[[nodiscard]] std::vector<TRect> PutImagePieces(const TRect& rect, std::size_t bytes_per_pixel,
                                                std::size_t max_request_bytes);

// Copies count pixels to out (4 bytes each) in the server's byte order.
void PackPixels(const Pixel* pixels, std::size_t count, bool msb_first, std::uint8_t* out);

}  // namespace quarlo

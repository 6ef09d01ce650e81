/*
 * Checks whether a window's pixel format takes our 0xFFRRGGBB pixels unchanged, cuts a rectangle
 * into pieces that each fit one put-image request, and writes pixels in the server's byte order.
 */
#include "platform/x11/ZPixmap.h"

#include <xcb/xproto.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace quarlo {

// Checks run in order and the first failing one gives the reason; depth 24 passes as long as its
// pixels are 32 bits.
std::string UnsupportedFormat(const WindowFormat& format) {
  const std::string what = "window of depth " + std::to_string(format.depth);
  if (format.depth != 24 && format.depth != 32) {
    return what + " is not supported (only 24- and 32-bit TrueColor)";
  }
  if (format.visual_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
    return what + " has no TrueColor visual (only 24- and 32-bit TrueColor are supported)";
  }
  if (format.red_mask != 0xFF0000u || format.green_mask != 0xFF00u || format.blue_mask != 0xFFu) {
    return what + " has a channel order other than RGB (not supported)";
  }
  if (format.bits_per_pixel != 32) {
    return what + " has " + std::to_string(format.bits_per_pixel) +
           " bits a pixel (only 32 are supported)";
  }
  return {};
}

std::vector<TRect> PutImagePieces(const TRect& rect, std::size_t bytes_per_pixel,
                                  std::size_t max_request_bytes) {
  std::vector<TRect> pieces;
  // A piece needs the header plus at least one pixel, or nothing can be sent.
  if (rect.IsEmpty() || bytes_per_pixel == 0 ||
      max_request_bytes < kPutImageHeaderBytes + bytes_per_pixel) {
    return pieces;
  }
  const std::size_t room = max_request_bytes - kPutImageHeaderBytes;
  const auto width = static_cast<std::size_t>(rect.Width());
  const std::size_t row_bytes = width * bytes_per_pixel;
  // With max 4028 and 4 bytes a pixel, room is 4000: a 100-wide rect (400-byte rows) goes in bands
  // of 10 rows, so a height of 25 gives 10, 10, 5.
  if (row_bytes <= room) {
    // Capping at the height keeps a huge room from overflowing the int32 row count.
    const auto rows = static_cast<std::int32_t>(
        std::min<std::size_t>(room / row_bytes, static_cast<std::size_t>(rect.Height())));
    for (std::int32_t top = rect.Top; top < rect.Bottom; top += rows) {
      pieces.push_back({rect.Left, top, rect.Right, std::min(top + rows, rect.Bottom)});
    }
    return pieces;
  }
  // A 1500-wide row (6000 bytes) with room 4000 gives 1000 columns: pieces 1000 and 500 wide on
  // every row.
  const auto columns = static_cast<std::int32_t>(room / bytes_per_pixel);
  for (std::int32_t top = rect.Top; top < rect.Bottom; ++top) {
    for (std::int32_t left = rect.Left; left < rect.Right; left += columns) {
      pieces.push_back({left, top, std::min(left + columns, rect.Right), top + 1});
    }
  }
  return pieces;
}

void PackPixels(const Pixel* pixels, std::size_t count, bool msb_first, std::uint8_t* out) {
  // When the server's byte order matches the host's, the in-memory bytes already have the right
  // layout.
  if (msb_first == (std::endian::native == std::endian::big)) {
    std::memcpy(out, pixels, count * sizeof(Pixel));
    return;
  }
  for (std::size_t i = 0; i < count; ++i, out += 4) {
    const Pixel p = pixels[i];
    for (std::size_t b = 0; b < 4; ++b) {
      // msb_first writes the high byte first: 0xFF112233 becomes FF 11 22 33, otherwise 33 22 11
      // FF.
      const std::size_t shift = msb_first ? 24 - 8 * b : 8 * b;
      out[b] = static_cast<std::uint8_t>(p >> shift);
    }
  }
}

}  // namespace quarlo

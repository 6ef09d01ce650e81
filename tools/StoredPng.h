// PNG bytes without a compression library: the rows go into stored (uncompressed) deflate blocks.
// The Windows build writes its pictures this way, as libpng is not at hand for the cross compiler.
#pragma once

#include <string>

#include "raster/Canvas.h"

namespace quarlo {

// An 8-bit RGB PNG file's bytes.
[[nodiscard]] std::string EncodeStoredPng(const TBitmap& bitmap);

}  // namespace quarlo

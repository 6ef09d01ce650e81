// Writes a bitmap to a PNG file (8-bit RGB).
#pragma once

#include <string>

#include "raster/Canvas.h"

namespace quarlo {

// Returns an empty string on success, else a one-line reason.
[[nodiscard]] std::string WritePng(const TBitmap& bitmap, const std::string& path);

}  // namespace quarlo

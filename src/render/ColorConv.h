// Hue, lightness and saturation on 0..255 scales to the canvas's colour value: the HLS double
// hexcone in integer arithmetic.
#pragma once

#include <cstdint>

#include "raster/Canvas.h"

namespace quarlo {

struct THLSColor {
  std::int32_t Hue = 0;
  std::int32_t Lum = 0;
  std::int32_t Sat = 0;
};

// Byte order in memory: Blue, Green, Red.
struct TColorTriple {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  friend bool operator==(const TColorTriple&, const TColorTriple&) = default;
};

// Only the low 8 bits of each field count.
[[nodiscard]] TColorTriple HLSToRGB(THLSColor color);
[[nodiscard]] TColor TripleToColor(TColorTriple triple);
// red + green * 256 + blue * 65536, arguments not masked.
[[nodiscard]] constexpr TColor PackRGB(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return red + green * 256 + blue * 65536;
}

}  // namespace quarlo

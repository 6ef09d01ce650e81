#include "render/ColorConv.h"

namespace quarlo {
namespace {

std::int32_t Channel(std::int32_t t, std::int32_t m1, std::int32_t m2, std::int32_t d) {
  // Bring the position onto the circle 0..255.
  if (t < 0) t += 256;
  if (t > 255) t -= 256;
  std::int32_t value;
  if (t < 43) {
    value = m1 + ((d * t) >> 8);  // rising ramp
  } else if (t < 128) {
    value = m2;  // plateau
  } else if (t < 171) {
    value = m1 + (((170 - t) * d) >> 8);  // falling ramp, 170 against 171 in the test
  } else {
    value = m1;
  }
  // Only the plateau can pass 255; m1 is never negative.
  return value > 255 ? 255 : value;
}

}  // namespace

TColorTriple HLSToRGB(THLSColor color) {
  const std::int32_t h = color.Hue & 0xFF;
  const std::int32_t l = color.Lum & 0xFF;
  const std::int32_t s = color.Sat & 0xFF;
  if (s == 0) {
    const auto grey = static_cast<std::uint8_t>(l);
    return {grey, grey, grey};
  }
  // m2 = upper level, m1 = lower level, d = ramp factor.
  const std::int32_t m2 = l < 128 ? (l * (s + 256)) >> 8 : l + s - ((l * s) >> 8);
  const std::int32_t m1 = 2 * l - m2;
  const std::int32_t d = 6 * (m2 - m1);
  TColorTriple triple;
  triple.Red = static_cast<std::uint8_t>(Channel(h + 85, m1, m2, d));
  triple.Green = static_cast<std::uint8_t>(Channel(h, m1, m2, d));
  triple.Blue = static_cast<std::uint8_t>(Channel(h - 85, m1, m2, d));
  return triple;
}

TColor TripleToColor(TColorTriple triple) { return PackRGB(triple.Red, triple.Green, triple.Blue); }

}  // namespace quarlo

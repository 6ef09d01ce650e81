// The scene computation: frames per beat, cube size, hand distances, gravity and the size of the
// drawing surface, from the screen (or preview window) size and the number of cubes.
#pragma once

#include <cmath>
#include <cstdint>

#include "juggle/Scene.h"

namespace quarlo {

// Full-screen rules. Expects NumCubes in 1..1000 and Rendered as the settings left them (the caller
// loads the settings first). Sizes Cubes, resets the throw schedule, seeds the generator, computes
// the scale, sizes FrameBitmap (image width x image_height), sets ImageLeft and the pen width.
void ComputeScene(Scene& scene, std::int32_t screen_width, std::int32_t image_height);

// Preview rules for a window whose rectangle gives preview_width and preview_height (each one more
// than the window's size): no narrowing, 160 and 440 in place of 140 and 400, no wire-frame
// widening, SpinLimit 0.1, pen width left at 1. Uses NumCubes and Rendered as they stand and does
// not seed the generator.
void ComputePreviewScene(Scene& scene, std::int32_t preview_width, std::int32_t preview_height);

// An integer as an extended real, for the formulas that mix the two.
[[nodiscard]] constexpr long double Real(std::int64_t value) {
  return static_cast<long double>(value);
}

// Round with ties to even, and Trunc toward zero, on extended values. rint is nearbyint in the
// default rounding mode; unlike nearbyint it compiles to one instruction instead of a libm call
// that saves and restores the floating-point environment, a fifth of a 1000-cube frame.
[[nodiscard]] inline std::int32_t Round(long double x) {
  return static_cast<std::int32_t>(static_cast<double>(std::rint(x)));
}
[[nodiscard]] inline std::int32_t Trunc(long double x) { return static_cast<std::int32_t>(x); }

}  // namespace quarlo

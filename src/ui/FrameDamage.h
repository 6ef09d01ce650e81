// What one frame step can change in the frame bitmap: each cube's erase square before and after
// the step. Repainting only these, not one rectangle around all cubes, keeps a frame cheap.
#pragma once

#include <vector>

#include "juggle/Scene.h"

namespace quarlo {

// Every cube's erase square as the frame step computes it, clipped to the bitmap; empty ones
// are left out.
[[nodiscard]] std::vector<TRect> CubeSquares(const Scene& scene);

}  // namespace quarlo

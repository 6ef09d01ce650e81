// The parts of the frame bitmap that one frame step can change: the square the step erases
// around each cube, where the cube was before the step and where it is drawn after it.
// Repainting only these, rather than one rectangle around all cubes, keeps a frame cheap.
#pragma once

#include <vector>

#include "juggle/Scene.h"

namespace quarlo {

// Every cube's erase square as the frame step computes it, clipped to the bitmap; empty ones
// are left out.
[[nodiscard]] std::vector<TRect> CubeSquares(const Scene& scene);

}  // namespace quarlo

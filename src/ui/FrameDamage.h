// What one frame step can change in the frame bitmap: each cube's erase square before and after
// the step. Repainting only these, not one rectangle around all cubes, keeps a frame cheap.
#pragma once

#include <cstddef>
#include <vector>

#include "juggle/Scene.h"

namespace quarlo {

// Every cube's erase square as the frame step computes it, clipped to the bitmap; empty ones
// are left out.
[[nodiscard]] std::vector<TRect> CubeSquares(const Scene& scene);

// The same, one per cube in cube order, empty ones kept.
[[nodiscard]] std::vector<TRect> EachCubeSquare(const Scene& scene);
// One rectangle per cube around its erase square before a step (`before`, from EachCubeSquare)
// and after it: half as many rectangles to push as squares, each barely larger than one square,
// since a cube moves a few pixels a frame. Empty ones are left out.
[[nodiscard]] std::vector<TRect> CubeStepRects(const std::vector<TRect>& before,
                                               const Scene& scene);

// Up to this many cubes a frame pushes one rectangle per cube; beyond, one rectangle around the
// changes, as hundreds of small puts cost the server more than one large one.
inline constexpr std::size_t kMaxCubeRects = 12;
// What a window shows anew after a step that changed `changed`: CubeStepRects while there are at
// most kMaxCubeRects cubes (`before` is EachCubeSquare before the step, else empty) and they hold
// the change, otherwise the changed rectangle.
[[nodiscard]] std::vector<TRect> StepDamage(const std::vector<TRect>& before, const Scene& scene,
                                            const TRect& changed);

}  // namespace quarlo

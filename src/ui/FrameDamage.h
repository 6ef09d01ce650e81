// What one frame step can change in the frame bitmap: what it erases around each cube and what
// the next step will erase there. Repainting only these, not one rectangle around all cubes, keeps
// a frame cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "juggle/Scene.h"

namespace quarlo {

// What the next frame step erases around every cube (StepEraseRect), one per cube in cube order
// (empty ones kept).
[[nodiscard]] std::vector<TRect> EachStepErase(const Scene& scene);
// One rectangle per cube around what a step erased there (`before`, from EachStepErase) and what
// the next one will: half as many rectangles to push, each barely larger than one, since a cube
// moves a few pixels a frame. Empty ones are left out.
[[nodiscard]] std::vector<TRect> CubeStepRects(const std::vector<TRect>& before,
                                               const Scene& scene);

// Up to this many cubes a frame pushes one rectangle per cube; beyond, bands of tiles, as
// hundreds of small puts cost the server more than a few larger ones.
inline constexpr std::size_t kMaxCubeRects = 12;
// The side of the tiles that many cubes' changes are pushed in.
inline constexpr std::int32_t kDamageTile = 64;

// The kDamageTile tiles that any of rects touches, clipped to clip, as few rectangles: runs of
// tiles along a row, joined with the rows below while the runs line up. They do not overlap.
[[nodiscard]] std::vector<TRect> TileRects(const std::vector<TRect>& rects, const TRect& clip);

// What a window shows anew after a step that changed `changed`, given `before`, EachStepErase
// before the step: CubeStepRects while there are at most kMaxCubeRects cubes, else their tiles;
// the changed rectangle alone should the step have drawn outside those rectangles.
[[nodiscard]] std::vector<TRect> StepDamage(const std::vector<TRect>& before, const Scene& scene,
                                            const TRect& changed);

// One frame as every saver window runs it: the erase rectangles noted, step run (the frame step as
// the window's timer runs it), and what to show anew returned, as StepDamage has it.
[[nodiscard]] std::vector<TRect> StepAndDamage(Scene& scene, const std::function<void()>& step);

}  // namespace quarlo

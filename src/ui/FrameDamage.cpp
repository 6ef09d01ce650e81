/*
 * Works out which rectangles of the frame bitmap to show anew after one frame step. StepAndDamage
 * records each cube's erase rectangle before the step, runs the step, and hands the canvas's
 * changed rectangle to StepDamage. StepDamage unites each cube's before and after rectangles, or
 * merges them into tile bands through TileRects when there are more than kMaxCubeRects cubes. It
 * returns the changed rectangle alone when `before` does not hold one entry per cube or the cube
 * rectangles do not cover the change.
 */
#include "ui/FrameDamage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "juggle/Juggle.h"

namespace quarlo {

std::vector<TRect> EachStepErase(const Scene& scene) {
  std::vector<TRect> rects;
  rects.reserve(scene.Cubes.size());
  for (std::size_t i = 0; i < scene.Cubes.size(); ++i) rects.push_back(StepEraseRect(scene, i));
  return rects;
}

std::vector<TRect> CubeStepRects(const std::vector<TRect>& before, const Scene& scene) {
  std::vector<TRect> rects = EachStepErase(scene);
  // Pairs by index, so `before` must list cubes in the same order; if it is shorter, the later
  // cubes keep only their next erase.
  for (std::size_t i = 0; i < rects.size() && i < before.size(); ++i) rects[i].Unite(before[i]);
  // Removing empties happens after the uniting, so the result's indices no longer match cube
  // indices.
  std::erase_if(rects, [](const TRect& rect) { return rect.IsEmpty(); });
  return rects;
}

std::vector<TRect> TileRects(const std::vector<TRect>& rects, const TRect& clip) {
  // Tile indices come from plain division, which only holds for non-negative coordinates; an empty
  // clip, or one starting left of or above zero, yields no tiles.
  if (clip.IsEmpty() || clip.Left < 0 || clip.Top < 0) return {};
  constexpr std::int32_t kTile = kDamageTile;
  const std::int32_t first_column = clip.Left / kTile;
  const std::int32_t first_row = clip.Top / kTile;
  // E.g. Left 10, Right 200: first_column 0, last (199)/64 = 3, so 4 columns.
  const auto columns = static_cast<std::size_t>((clip.Right - 1) / kTile - first_column + 1);
  const auto rows = static_cast<std::size_t>((clip.Bottom - 1) / kTile - first_row + 1);
  // One flag per tile of the grid covering clip, row-major.
  std::vector<std::uint8_t> touched(columns * rows, 0);
  for (const TRect& rect : rects) {
    const TRect r = rect.Intersected(clip);
    if (r.IsEmpty()) continue;
    for (std::int32_t row = r.Top / kTile; row <= (r.Bottom - 1) / kTile; ++row) {
      for (std::int32_t column = r.Left / kTile; column <= (r.Right - 1) / kTile; ++column) {
        touched[static_cast<std::size_t>(row - first_row) * columns +
                static_cast<std::size_t>(column - first_column)] = 1;
      }
    }
  }
  std::vector<TRect> tiles;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::int32_t top = (first_row + static_cast<std::int32_t>(row)) * kTile;
    for (std::size_t column = 0; column < columns;) {
      if (touched[row * columns + column] == 0) {
        ++column;
        continue;
      }
      const std::size_t run_begin = column;
      while (column < columns && touched[row * columns + column] != 0) ++column;
      // Clipped so that edge tiles do not reach past clip.
      const TRect run =
          TRect{(first_column + static_cast<std::int32_t>(run_begin)) * kTile, top,
                (first_column + static_cast<std::int32_t>(column)) * kTile, top + kTile}
              .Intersected(clip);
      // A band from earlier rows whose bottom meets this run with the same left and right is
      // stretched down instead of a new rectangle being added; rows go top to bottom, so a band
      // keeps growing while runs line up.
      const auto above = std::find_if(tiles.begin(), tiles.end(), [&](const TRect& t) {
        return t.Left == run.Left && t.Right == run.Right && t.Bottom == run.Top;
      });
      if (above != tiles.end()) {
        above->Bottom = run.Bottom;
      } else {
        tiles.push_back(run);
      }
    }
  }
  return tiles;
}

std::vector<TRect> StepDamage(const std::vector<TRect>& before, const Scene& scene,
                              const TRect& changed) {
  if (changed.IsEmpty()) return {};
  // Without one erase rectangle per cube there is nothing to pair, so all that changed goes.
  if (before.size() != scene.Cubes.size()) return {changed};
  std::vector<TRect> rects = CubeStepRects(before, scene);
  TRect bounds;
  for (const TRect& rect : rects) bounds.Unite(rect);
  // Should the step draw outside them (a cube strays from its square), the whole changed
  // rectangle goes.
  if (bounds.Intersected(changed) != changed) return {changed};
  // Few cubes: one rectangle each.
  if (scene.Cubes.size() <= kMaxCubeRects) return rects;
  return TileRects(rects, changed);
}

std::vector<TRect> StepAndDamage(Scene& scene, const std::function<void()>& step) {
  const std::vector<TRect> before = EachStepErase(scene);
  step();
  // Taken after the step, so it covers what the step drew.
  return StepDamage(before, scene, scene.FrameBitmap.Canvas().TakeChangedRect());
}

}  // namespace quarlo

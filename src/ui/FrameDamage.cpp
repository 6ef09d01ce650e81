#include "ui/FrameDamage.h"

#include <vector>

#include "juggle/Juggle.h"

namespace quarlo {

std::vector<TRect> EachCubeSquare(const Scene& scene) {
  const TRect bitmap = {0, 0, scene.FrameBitmap.Width(), scene.FrameBitmap.Height()};
  std::vector<TRect> squares;
  squares.reserve(scene.Cubes.size());
  for (const TCube& cube : scene.Cubes) {
    // A cube is drawn inside its erase square, or it would leave trails.
    squares.push_back(EraseRect(scene, cube).Intersected(bitmap));
  }
  return squares;
}

std::vector<TRect> CubeSquares(const Scene& scene) {
  std::vector<TRect> squares = EachCubeSquare(scene);
  std::erase_if(squares, [](const TRect& square) { return square.IsEmpty(); });
  return squares;
}

std::vector<TRect> CubeStepRects(const std::vector<TRect>& before, const Scene& scene) {
  std::vector<TRect> rects = EachCubeSquare(scene);
  for (std::size_t i = 0; i < rects.size() && i < before.size(); ++i) rects[i].Unite(before[i]);
  std::erase_if(rects, [](const TRect& rect) { return rect.IsEmpty(); });
  return rects;
}

std::vector<TRect> StepDamage(const std::vector<TRect>& before, const Scene& scene,
                              const TRect& changed) {
  if (changed.IsEmpty()) return {};
  if (scene.Cubes.size() > kMaxCubeRects || before.size() != scene.Cubes.size()) return {changed};
  std::vector<TRect> rects = CubeStepRects(before, scene);
  TRect bounds;
  for (const TRect& rect : rects) bounds.Unite(rect);
  // Should the step ever draw outside the squares, the whole changed rectangle goes.
  if (bounds.Intersected(changed) != changed) return {changed};
  return rects;
}

}  // namespace quarlo

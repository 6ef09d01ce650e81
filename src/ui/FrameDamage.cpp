#include "ui/FrameDamage.h"

#include "juggle/Juggle.h"

namespace quarlo {

std::vector<TRect> CubeSquares(const Scene& scene) {
  const TRect bitmap = {0, 0, scene.FrameBitmap.Width(), scene.FrameBitmap.Height()};
  std::vector<TRect> squares;
  squares.reserve(scene.Cubes.size());
  for (const TCube& cube : scene.Cubes) {
    // A cube is drawn inside its erase square, or it would leave trails.
    const TRect square = EraseRect(scene, cube).Intersected(bitmap);
    if (!square.IsEmpty()) squares.push_back(square);
  }
  return squares;
}

}  // namespace quarlo

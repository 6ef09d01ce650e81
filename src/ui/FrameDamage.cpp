#include "ui/FrameDamage.h"

#include "juggle/SceneScale.h"

namespace quarlo {

std::vector<TRect> CubeSquares(const Scene& scene) {
  const TRect bitmap = {0, 0, scene.FrameBitmap.Width(), scene.FrameBitmap.Height()};
  const long double radius = scene.CubeRadius;
  std::vector<TRect> squares;
  squares.reserve(scene.Cubes.size());
  for (const TCube& cube : scene.Cubes) {
    // The frame step's own erase rectangle; a cube is drawn inside it, or it would leave trails.
    const TRect square = TRect{Round(cube.X - radius), Round(cube.Y - radius),
                               Round(cube.X + radius), Round(cube.Y + radius)}
                             .Intersected(bitmap);
    if (!square.IsEmpty()) squares.push_back(square);
  }
  return squares;
}

}  // namespace quarlo

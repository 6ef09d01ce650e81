#include "juggle/PreviewScene.h"

#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "platform/Random.h"

namespace quarlo {

bool StartPreviewScene(Scene& scene, std::int32_t PreviewWidth, std::int32_t PreviewHeight) {
  Randomize();
  scene.Rendered = Random(4) != 0;
  scene.NumCubes = Random(4) + 3;
  ComputePreviewScene(scene, PreviewWidth, PreviewHeight);

  // Below 10 pixels of PreviewWidth the scale caps CubeSize at 0: such a window stays black.
  const bool has_cubes = scene.CubeSize > 0;
  if (has_cubes) {
    InitializeJuggle(scene);
  } else {
    TCanvas& canvas = scene.FrameBitmap.Canvas();
    canvas.Brush.Color = clBlack;
    canvas.FillRect({0, 0, PreviewWidth, PreviewHeight});
  }
  return has_cubes;
}

}  // namespace quarlo

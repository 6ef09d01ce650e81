// Starting the juggle and stepping it one frame: free functions over the scene, with no window.
#pragma once

#include "juggle/Scene.h"

namespace quarlo {

// Puts every cube into a hand, schedules the first throws, clears the frame and draws it.
void InitializeJuggle(Scene& scene);
// Erases, moves, catches and rethrows, and draws the next frame into FrameBitmap.
void ProcessNextFrame(Scene& scene);
// The square the frame step erases around a cube: every pixel the cube is drawn on lies in it.
[[nodiscard]] TRect EraseRect(const Scene& scene, const TCube& cube);

}  // namespace quarlo

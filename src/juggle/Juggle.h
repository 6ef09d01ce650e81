// Starting the juggle and stepping it one frame: free functions over the scene, with no window.
#pragma once

#include <cstddef>

#include "juggle/Scene.h"

namespace quarlo {

// Puts every cube into a hand, schedules the first throws, clears the frame and draws it.
void InitializeJuggle(Scene& scene);
// Erases, moves, catches and rethrows, and draws the next frame into FrameBitmap.
void ProcessNextFrame(Scene& scene);
// The erase square around a cube: it holds the cube turned any way, but for a wide pen's reach.
[[nodiscard]] TRect EraseRect(const Scene& scene, const TCube& cube);
// What the next frame step erases around cube `index`: where the cube was drawn last while every
// cube has stayed inside its erase square (the same frame results, from fewer pixels), else the
// square, on the bitmap either way.
[[nodiscard]] TRect StepEraseRect(const Scene& scene, std::size_t index);

}  // namespace quarlo

// The preview's juggle start, the same on every platform: a random cube count and type at the
// preview's scale, for a window of the given size.
#pragma once

#include <cstdint>

#include "juggle/Scene.h"

namespace quarlo {

// Sets the scene up and starts the juggle; false when the window is too narrow for cubes, and the
// frame is then black.
bool StartPreviewScene(Scene& scene, std::int32_t PreviewWidth, std::int32_t PreviewHeight);

}  // namespace quarlo

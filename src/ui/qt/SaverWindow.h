// The full-screen saver window: creates it as the main form over the scene and runs the message
// loop until it closes.
#pragma once

#include "juggle/Scene.h"
#include "ui/SaverMode.h"

namespace quarlo {

// Needs a QApplication. Returns when the window has closed.
void RunSaverWindow(Scene& scene, TSaverMode saver_mode);

}  // namespace quarlo

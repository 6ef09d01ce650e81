// The full-screen saver window: creates it as the main form over the scene, covers the other
// screens, holds the input while a password is in force, and runs the message loop until it closes.
#pragma once

#include "juggle/Scene.h"
#include "ui/SaverMode.h"

namespace quarlo {

// The exit code of a run that could not lock the screen although a password is in force.
inline constexpr int kExitLockFailed = 1;

// Needs a QApplication. Returns when the window has closed: 0, or kExitLockFailed when another
// program kept the keyboard or the pointer for InputGrab::kLockPatience.
[[nodiscard]] int RunSaverWindow(Scene& scene, TSaverMode saver_mode);

}  // namespace quarlo

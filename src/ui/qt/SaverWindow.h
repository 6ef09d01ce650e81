// The full-screen saver window: creates it as the main form over the scene, covers the other
// screens, and runs the message loop until it closes. In a locked run it lives inside the guard's
// window and takes its input from the guard.
#pragma once

#include <optional>

#include "juggle/Scene.h"
#include "ui/PasswordCheck.h"
#include "ui/SaverMode.h"
#include "ui/qt/GuardedInput.h"

namespace quarlo {

// Needs a QApplication. Returns when the window has closed, with exit code 0; with a guard, after
// telling it that the password check ended the run.
[[nodiscard]] int RunSaverWindow(Scene& scene, TSaverMode saver_mode,
                                 const std::optional<GuardLink>& guard = std::nullopt,
                                 PasswordPlatform platform = {});

}  // namespace quarlo

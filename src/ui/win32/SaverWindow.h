// The full-screen run on Windows: TForm1 hosted by a black topmost popup over the primary screen,
// black covers on the other monitors (placed anew as monitors come and go), Timer1 every 35 ms, the
// frame pushed with SetDIBitsToDevice.
#pragma once

#include "juggle/Scene.h"
#include "ui/PasswordCheck.h"
#include "ui/SaverMode.h"

namespace quarlo {

inline constexpr const char* kSaverWindowClass = "QuarloSaverWindow";
inline constexpr const char* kCoverWindowClass = "QuarloCover";

// Creates the window as the main form (FormCreate runs first), runs the message loop until it has
// closed, and returns the exit code, 0.
int RunSaverWindow(Scene& scene, TSaverMode saver_mode, PasswordPlatform platform = {});

}  // namespace quarlo

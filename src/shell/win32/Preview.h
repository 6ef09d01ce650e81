// The live preview inside another program's window on Windows: the window that the screen-saver
// settings give with "/p HWND".
#pragma once

#include <windows.h>

#include <string>

#include "juggle/Scene.h"

namespace quarlo {

// Draws into the window until it is hidden or destroyed; returns the exit code, 0. A handle that
// is no window ends at once. Throws EConvertError when handle_param is not a number.
int RunPreview(Scene& scene, const std::string& handle_param);

// The same for a window handle; what the tests call on a window of their own.
int PreviewInto(Scene& scene, HWND window);

}  // namespace quarlo

// The live preview inside another program's window, given by its X11 window id.
#pragma once

#include <functional>
#include <string>

#include "juggle/Scene.h"
#include "platform/InstanceLock.h"

namespace quarlo {

// Draws until the window is no longer viewable; returns the exit code. Throws EConvertError when
// handle_param is not a number. process_messages runs the application's own pending events.
int RunPreview(Scene& scene, const std::string& handle_param, InstanceLock& lock,
               const std::function<void()>& process_messages);

}  // namespace quarlo

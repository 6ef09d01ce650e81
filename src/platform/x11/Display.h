// Whether an X server can be had, asked before the toolkit starts (which would abort without one),
// and the choice of X11 over Wayland.
#pragma once

#include <string>

namespace quarlo {

// True when the X display named by $DISPLAY accepts a connection, or when the toolkit is told to
// run without one (QT_QPA_PLATFORM=offscreen); otherwise false with a one-line reason.
[[nodiscard]] bool DisplayAvailable(std::string& reason);

// True on a Wayland session: $WAYLAND_DISPLAY is set or $XDG_SESSION_TYPE is "wayland". An X11
// client runs there under XWayland, whose grabs keep the input from X11 clients only.
[[nodiscard]] bool WaylandSession();

// Has the toolkit talk to the X server (XWayland on a Wayland session), never to a Wayland
// compositor, where no window can cover the screen or hold the input; a toolkit told to run
// without a display (QT_QPA_PLATFORM=offscreen) stays so. Call before the toolkit starts.
void UseX11Toolkit();

}  // namespace quarlo

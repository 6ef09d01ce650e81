/*
 * Checks the environment and the X server before the toolkit starts. DisplayAvailable accepts an
 * offscreen toolkit at once, otherwise needs $DISPLAY and a trial connection that is closed
 * straight away; UseX11Toolkit sets the toolkit's platform to xcb unless it is offscreen.
 */
#include "platform/x11/Display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quarlo {

bool DisplayAvailable(std::string& reason) {
  // Comparing nine characters accepts any value that begins with "offscreen".
  if (const char* platform = std::getenv("QT_QPA_PLATFORM");
      platform != nullptr && std::strncmp(platform, "offscreen", 9) == 0) {
    return true;
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    reason = "no display: DISPLAY is not set (start it inside an X11 session)";
    return false;
  }
  // xcb_connect returns a connection object even when it fails, whose error state
  // xcb_connection_has_error reports; it is disconnected either way.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!ok) reason = std::string("cannot open display '") + display + "'";
  return ok;
}

bool WaylandSession() {
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const char* session_type = std::getenv("XDG_SESSION_TYPE");
  return (wayland_display != nullptr && *wayland_display != '\0') ||
         (session_type != nullptr && std::strcmp(session_type, "wayland") == 0);
}

void UseX11Toolkit() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM");
      platform != nullptr && std::strncmp(platform, "offscreen", 9) == 0) {
    return;
  }
  // The third argument 1 overwrites any value already set, such as "wayland".
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace quarlo

// What the lock tests ask the X server beyond the harness: the cursor's image, the input focus,
// grabs, and windows by exact title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarlo::e2e {

struct WindowGeometry {
  int x = 0;  // in root coordinates
  int y = 0;
  int width = 0;
  int height = 0;
};

// True when the cursor on the screen has a pixel that is not fully transparent, false when it is
// blank; nullopt when the server cannot say (no connection, no XFIXES).
[[nodiscard]] std::optional<bool> CursorVisible(const std::string& display);
// The window that holds the input focus (0 for none, 1 for PointerRoot).
[[nodiscard]] std::uint32_t InputFocus(const std::string& display);
// True when another client holds the keyboard: a grab of our own is refused.
[[nodiscard]] bool KeyboardHeldByAnother(const std::string& display);
// Viewable top-level windows whose WM_NAME is exactly name.
[[nodiscard]] std::vector<std::uint32_t> WindowsNamed(const std::string& display,
                                                      const std::string& name);
// WM_TRANSIENT_FOR of the window; 0 when it has none.
[[nodiscard]] std::uint32_t TransientFor(const std::string& display, std::uint32_t window);
[[nodiscard]] WindowGeometry Geometry(const std::string& display, std::uint32_t window);

}  // namespace quarlo::e2e

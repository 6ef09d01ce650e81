// What the lock tests ask the X server beyond the harness: the cursor's image, the input focus,
// grabs, windows by exact title, and close requests as a window manager sends them.
#pragma once

#include <cstdint>
#include <memory>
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
// True when another client holds the keyboard (the pointer): a grab of our own is refused.
[[nodiscard]] bool KeyboardHeldByAnother(const std::string& display);
[[nodiscard]] bool PointerHeldByAnother(const std::string& display);
// Viewable windows (as ViewableWindows finds them) whose WM_NAME is exactly name.
[[nodiscard]] std::vector<std::uint32_t> WindowsNamed(const std::string& display,
                                                      const std::string& name);
// WM_TRANSIENT_FOR of the window; 0 when it has none.
[[nodiscard]] std::uint32_t TransientFor(const std::string& display, std::uint32_t window);
[[nodiscard]] WindowGeometry Geometry(const std::string& display, std::uint32_t window);
// Asks the window to close as a window manager or a taskbar does (WM_DELETE_WINDOW); true when
// sent.
bool SendCloseRequest(const std::string& display, std::uint32_t window);

// Another client that holds the keyboard and the pointer, as an open menu or a drag does, until
// Release() or its end.
class GrabHolder {
 public:
  explicit GrabHolder(const std::string& display);
  ~GrabHolder();
  GrabHolder(const GrabHolder&) = delete;
  GrabHolder& operator=(const GrabHolder&) = delete;

  [[nodiscard]] bool Held() const { return m_held; }
  void Release();

 private:
  struct Connection;
  std::unique_ptr<Connection> m_connection;
  bool m_held = false;
};

}  // namespace quarlo::e2e

// Another window's DPI context for the calling thread: a per-monitor aware process then reads the
// window's size and draws into it in the window's own units, whatever the window's awareness.
#pragma once

#include <windows.h>

namespace quarlo {

// Switches the thread to the window's context for the object's life and back afterwards. Where
// Windows has no per-window contexts (before Windows 10 1607) it does nothing.
class WindowDpiScope {
 public:
  explicit WindowDpiScope(HWND window);
  ~WindowDpiScope();
  WindowDpiScope(const WindowDpiScope&) = delete;
  WindowDpiScope& operator=(const WindowDpiScope&) = delete;

  [[nodiscard]] bool Switched() const { return m_previous != nullptr; }

 private:
  DPI_AWARENESS_CONTEXT m_previous = nullptr;
};

}  // namespace quarlo

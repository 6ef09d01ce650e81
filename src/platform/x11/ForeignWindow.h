// Another program's window, watched and drawn into over an X connection of our own: what the
// preview needs in place of IsWindowVisible, GetWindowRect, GetDC and CopyRect.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/FramePresenter.h"
#include "raster/Canvas.h"

struct xcb_connection_t;

namespace quarlo {

enum class WindowState {
  Viewable,     // mapped, and every ancestor mapped
  NotViewable,  // it or an ancestor is unmapped
  Gone,         // no window (any more), or the connection broke
};

class ForeignWindow {
 public:
  // Connects to $DISPLAY and selects structure, visibility and property events on the window,
  // which any client may do without disturbing its owner.
  explicit ForeignWindow(std::uint32_t window);
  ~ForeignWindow();
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  // False when the display could not be opened.
  [[nodiscard]] bool Connected() const;
  // Asks the server (one round trip).
  [[nodiscard]] WindowState State();
  // The window's inside in root coordinates, right and bottom exclusive; nullopt when it is gone.
  [[nodiscard]] std::optional<TRect> GetWindowRect();
  // Handles every event waiting; an X error or the window's destruction marks the window gone.
  void ProcessEvents();
  // Blocks until an event arrives or the timeout passes, then handles what came.
  void WaitForEvents(std::chrono::milliseconds timeout);
  // Whether the events handled since the last call moved or resized the window (size it anew).
  [[nodiscard]] bool TakeConfigured();
  // Whether the events handled since the last call exposed part of the window (draw it all again).
  [[nodiscard]] bool TakeExposed();

 private:
  friend class WindowCanvas;
  struct Disconnect {
    void operator()(xcb_connection_t* connection) const;
  };

  std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
  std::uint32_t m_window = 0;
  bool m_gone = false;
  bool m_configured = false;
  bool m_exposed = false;
};

using CanvasStatus = PresenterStatus;

// A graphics context on a foreign window, and the copy of bitmap rectangles into it.
class WindowCanvas {
 public:
  explicit WindowCanvas(ForeignWindow& window);
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  [[nodiscard]] CanvasStatus Status() const;
  // Why the window's pixels do not suit us, when Status() is Unsupported.
  [[nodiscard]] const std::string& Unsupported() const;

  // Puts source_rect of source at dest (same size) into the window; false once the window is gone.
  bool CopyRect(const TRect& dest, const TBitmap& source, const TRect& source_rect);

 private:
  ForeignWindow& m_window;
  std::unique_ptr<FramePresenter> m_presenter;
};

}  // namespace quarlo

// What the saver window's handlers need from the window system that hosts them, so that the
// handlers stay plain C++ and can be tested without a display.
#pragma once

#include <cstdint>

#include "raster/Canvas.h"

namespace quarlo {

struct ScreenSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

class SaverHost {
 public:
  virtual ~SaverHost() = default;

  // Closes the window: FormClose runs, then the message loop ends.
  virtual void Close() = 0;
  // The window's X11 id, which owns the password dialog.
  [[nodiscard]] virtual std::uint64_t Handle() const = 0;
  // The primary screen in device pixels, not the toolkit's scaled units.
  [[nodiscard]] virtual ScreenSize PrimaryScreenSize() const = 0;
  // The pointer in device pixels, with the primary screen's top-left corner at (0, 0).
  [[nodiscard]] virtual TPoint CursorPos() const = 0;
  // The cursor's display counter: raised by true, lowered by false; returns the new value.
  virtual int ShowCursor(bool show) = 0;
};

}  // namespace quarlo

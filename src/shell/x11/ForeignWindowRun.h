// What the preview and the XScreenSaver display mode share of drawing into another program's
// window: waiting until it can be seen, and the loop that draws, pauses and reads its events.
#pragma once

#include <chrono>
#include <functional>

#include "platform/x11/ForeignWindow.h"

namespace quarlo {

// Waits while the window exists but cannot be seen and keep_waiting says so, calling between after
// each wait; returns the state it stopped in.
WindowState WaitUntilViewable(ForeignWindow& window, std::chrono::milliseconds poll,
                              const std::function<bool()>& keep_waiting,
                              const std::function<void()>& between);

struct FrameLoop {
  // Before each frame: false ends the loop.
  std::function<bool()> go_on;
  // One frame into the window: false ends the loop (the window could not take it).
  std::function<bool()> draw_frame;
  // Until the next frame is due.
  std::function<void()> pause;
  // After the window's events have been read.
  std::function<void()> after_events;
};

void RunFrameLoop(ForeignWindow& window, const FrameLoop& loop);

}  // namespace quarlo

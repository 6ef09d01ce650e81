/*
 * Drawing into a window that another program owns: WaitUntilViewable polls its state until it
 * leaves NotViewable or the caller stops waiting, and RunFrameLoop then draws, pauses and reads
 * events each round.
 */
#include "shell/x11/ForeignWindowRun.h"

namespace quarlo {

WindowState WaitUntilViewable(ForeignWindow& window, std::chrono::milliseconds poll,
                              const std::function<bool()>& keep_waiting,
                              const std::function<void()>& between) {
  WindowState state = window.State();
  while (state == WindowState::NotViewable && keep_waiting()) {
    window.WaitForEvents(poll);
    if (between) between();
    state = window.State();
  }
  return state;
}

void RunFrameLoop(ForeignWindow& window, const FrameLoop& loop) {
  while (loop.go_on()) {
    // A refused frame returns before pausing or reading events.
    if (!loop.draw_frame()) return;
    loop.pause();
    window.ProcessEvents();
    if (loop.after_events) loop.after_events();
  }
}

}  // namespace quarlo

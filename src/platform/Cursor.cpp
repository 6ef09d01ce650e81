/*
 * Keeps one process-wide cursor counter behind a mutex. ShowCursor steps the counter and calls the
 * registered handler only when it crosses between -1 and 0, so the toolkit hears of visibility
 * changes, not of every call.
 */
#include "platform/Cursor.h"

#include <mutex>
#include <utility>

namespace quarlo {
namespace {

struct CursorState {
  std::mutex mutex;
  int counter = 0;
  std::function<void(bool)> handler;
};

CursorState& State() {
  static CursorState state;
  return state;
}

}  // namespace

int ShowCursor(bool show) {
  CursorState& state = State();
  std::function<void(bool)> handler;
  int counter = 0;
  bool flipped = false;
  {
    const std::lock_guard lock(state.mutex);
    const bool was_visible = state.counter >= 0;
    state.counter += show ? 1 : -1;
    counter = state.counter;
    // From 0, one lowering gives -1 and hides the cursor. A second gives -2 and calls nothing.
    flipped = (counter >= 0) != was_visible;
    // The handler is copied under the lock, so a concurrent SetCursorVisibilityHandler cannot
    // change it while it is being read.
    if (flipped) handler = state.handler;
  }
  // Outside the lock, so that a handler may call back in.
  if (handler) handler(counter >= 0);
  return counter;
}

void SetCursorVisibilityHandler(std::function<void(bool visible)> handler) {
  CursorState& state = State();
  const std::lock_guard lock(state.mutex);
  state.handler = std::move(handler);
}

int CursorCounter() {
  CursorState& state = State();
  const std::lock_guard lock(state.mutex);
  return state.counter;
}

}  // namespace quarlo

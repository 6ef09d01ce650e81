// The cursor's display counter, one for the whole process: the cursor is shown while the counter
// is >= 0, and the toolkit side is told only when that flips.
#pragma once

#include <functional>

namespace quarlo {

// Raises (true) or lowers (false) the counter; returns the new value.
int ShowCursor(bool show);
// Called with the new visibility whenever it flips; an empty function removes the handler.
void SetCursorVisibilityHandler(std::function<void(bool visible)> handler);
// The counter as it stands; 0 at start.
[[nodiscard]] int CursorCounter();

}  // namespace quarlo

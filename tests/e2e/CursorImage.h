// The pointer's current picture as the X server shows it (XFixes), to see whether the saver has
// blanked the cursor. Core xcb only, so no extra development package is needed.
#pragma once

#include <optional>
#include <string>

namespace quarlo::e2e {

// True when every pixel of the current cursor is fully transparent; nullopt when the server
// cannot say (no XFIXES, no connection).
[[nodiscard]] std::optional<bool> CursorIsBlank(const std::string& display);

}  // namespace quarlo::e2e

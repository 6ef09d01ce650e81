// The full-screen run on a Wayland session, talking to the compositor itself: a show on
// layer-shell overlays, or with a password in force a lock through ext-session-lock-v1.
#pragma once

#include <optional>

#include "ui/SaverMode.h"

namespace quarlo {

// For a full-screen run while $WAYLAND_DISPLAY is set: the whole run, its result the exit code
// (1 when the compositor lacks what the run needs). nullopt for every other mode or session,
// which the toolkit's host runs as before.
[[nodiscard]] std::optional<int> RunOnWayland(TSaverMode saver_mode);

}  // namespace quarlo

// Where more window-system work joins a full-screen run, such as holding the keyboard and the
// pointer while a password is in force. Nothing is hooked in by default.
#pragma once

#include <cstdint>
#include <functional>

namespace quarlo {

struct SaverRunHooks {
  // Once, when the saver window has first been activated (shown, mapped, juggling); window is its
  // X11 id.
  std::function<void(std::uint64_t window)> OnRunStarted;
  // Once, when the run ends, before the window closes and the cursor comes back.
  std::function<void(std::uint64_t window)> OnRunEnding;
};

// For the runs that start from now on.
void SetSaverRunHooks(SaverRunHooks hooks);
[[nodiscard]] const SaverRunHooks& CurrentSaverRunHooks();

}  // namespace quarlo

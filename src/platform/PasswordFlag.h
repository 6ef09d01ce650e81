// Whether a screen-saver password is in force: the per-user registry flag "ScreenSaveUsePassword"
// under "Control Panel\Desktop" is a non-zero dword. Read the same way by the password check, the
// input grab and the entry.
#pragma once

#include "platform/PasswordComponents.h"
#include "platform/Registry.h"

namespace quarlo {

// Read-only: a key the user may read but not write still holds the password in force. False when
// the key cannot be opened.
inline bool OpenPasswordFlagKey(TRegistry& registry) {
  registry.RootKey = kHkeyCurrentUser;
  return registry.OpenKeyReadOnly(kDesktopKey);
}

// The flag from the opened key; throws ERegistryException when it cannot be read.
[[nodiscard]] inline bool ReadPasswordFlag(const TRegistry& registry) {
  return registry.ReadInteger(kUsePasswordValue) != 0;
}

// Both steps at once: a non-zero flag, or a registry file that is there but cannot be read or
// parsed (what it says is unknown, and a lock fails closed).
[[nodiscard]] inline bool PasswordInForce(TRegistry& registry) noexcept {
  try {
    if (OpenPasswordFlagKey(registry)) return ReadPasswordFlag(registry);
  } catch (const ERegistryException&) {  // a missing or mistyped flag
  } catch (...) {
    return false;
  }
  return registry.Faulty();
}

// The same from the current user's registry.
[[nodiscard]] inline bool PasswordInForce() noexcept {
  try {
    TRegistry registry;
    return PasswordInForce(registry);
  } catch (...) {
    return false;
  }
}

}  // namespace quarlo

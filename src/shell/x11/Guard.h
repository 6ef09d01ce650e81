// A locked run on X11: the process that `quarlo /s` started holds the screen (GuardScreen) and
// passes input to a child that draws the juggle and checks the password. Small on purpose: xcb,
// xkbcommon and the system, no toolkit, no drawing, no PAM. The lock ends only when a child says
// that the password check ends the run and then exits cleanly; any other end of a child leaves the
// screen black and held while a new one starts.
#pragma once

namespace quarlo {

// Exit code of a lock that could not be had (no input, no component, no display): nothing was
// shown as locked.
inline constexpr int kExitGuardRefused = 1;

// Runs the lock until the right password ends it; the exit code.
[[nodiscard]] int RunGuard();

}  // namespace quarlo

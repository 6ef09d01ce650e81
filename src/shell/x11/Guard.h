// A locked run on X11: `quarlo /s` hands over, before any toolkit starts, to the lock program
// beside its password component, which holds the screen (GuardScreen) and passes input to a child,
// quarlo itself, that draws the juggle and checks the password. Small on purpose: the lock program
// links xcb, xkbcommon and the system, no toolkit; it draws nothing and runs no PAM. The lock ends
// only when a child says that the password check ends the run and then exits cleanly; any other end
// of a child leaves the screen black and held while a new one starts.
#pragma once

namespace quarlo {

// Exit code of a lock that could not be had (no input, no component, no display): nothing was
// shown as locked.
inline constexpr int kExitGuardRefused = 1;

// The lock program's file name, in the component folder.
inline constexpr const char* kLockProgram = "quarlo-lock";

// In quarlo: replaces this process with the lock program, passing it this program's own file for
// its children. Returns only when that cannot be done: kExitGuardRefused, having said why.
[[nodiscard]] int StartLock();

// In the lock program: runs the lock until the right password ends it; the exit code. program_fd
// is quarlo's file, which every child runs, so that an upgrade during the lock changes nothing.
[[nodiscard]] int RunGuard(int program_fd);

}  // namespace quarlo

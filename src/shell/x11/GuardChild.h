// The child of a locked run: the same program in its guarded mode, drawing the juggle and asking
// for the password inside the guard's window. Started, watched and started again by the guard;
// never trusted to end the lock by dying.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <string>

namespace quarlo {

using GuardClock = std::chrono::steady_clock;

// The child's fixed descriptors: the channel to the guard and the password component, which the
// guard opened once so that every child loads the same file.
inline constexpr int kGuardChannelFd = 3;
inline constexpr int kGuardComponentFd = 4;
// The second argument that marks the guarded mode; the third is the guard's window.
inline constexpr const char* kGuardedArgument = "/GUARDED";
// A child's exit code when the component the guard opened does not load there.
inline constexpr int kExitComponentUnusable = 3;

struct GuardChild {
  pid_t pid = -1;
  int channel = -1;  // the guard's end
  GuardClock::time_point started;
  GuardClock::time_point last_heard;
  bool close_asked = false;  // the child said the password check ends the run
};

// Starts the program open at program_fd in its guarded mode for window; false with the reason when
// the system refuses. component_fd is passed on as kGuardComponentFd.
bool StartGuardChild(int program_fd, xcb_window_t window, int component_fd, GuardChild& child,
                     std::string& reason);

// How a child's end reads in the guard's messages: "exit code 3", "signal 11 (Segmentation
// fault)".
[[nodiscard]] std::string DescribeEnd(int wait_status);

// The pause before the next child after `failures` children in a row that died soon after their
// start: none for the first, then growing to a bound.
[[nodiscard]] std::chrono::milliseconds RestartPause(int failures);

}  // namespace quarlo

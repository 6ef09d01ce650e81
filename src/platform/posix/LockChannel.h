// The messages between a locked run's guard, which holds the screen, and the child that draws the
// juggle and asks for the password: input one way, "alive" and "close" the other. Fixed-size
// records over a socket pair, so that a half-written or foreign message is seen at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quarlo {

enum class LockMessageKind : std::uint32_t {
  kMotion = 1,  // pointer at (x, y), root pixels
  kKey = 2,     // a key pressed: keysym, modifiers, and the text it types
  kButton = 3,  // a pointer button pressed (value 1) or released (0) at (x, y)
  kAlive = 4,   // the child still answers
  kClose = 5,   // the password check decided that the run ends
};

// Modifier bits of a key message.
inline constexpr std::uint32_t kLockShift = 1U;
inline constexpr std::uint32_t kLockControl = 2U;
inline constexpr std::uint32_t kLockAlt = 4U;

struct LockMessage {
  LockMessageKind kind = LockMessageKind::kAlive;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t keysym = 0;     // or the button number
  std::uint32_t modifiers = 0;  // kLock* bits; for a button, 1 pressed and 0 released
  std::array<char, 44> text{};  // UTF-8, NUL-terminated: what a key types
};
static_assert(sizeof(LockMessage) == 64);

// A connected pair of sockets that keep message boundaries, close-on-exec: [0] for the guard,
// [1] for the child. False with errno set when the system refuses.
[[nodiscard]] bool MakeLockChannel(int (&fds)[2]);

// Sends one message; false when the peer is gone. Never raises SIGPIPE.
bool SendLockMessage(int fd, const LockMessage& message);

enum class ReceiveStatus { kMessage, kNothing, kClosed, kMalformed };
// Reads one message without waiting. kNothing when none is queued, kClosed when the peer has gone,
// kMalformed for a record of another size or an unknown kind.
ReceiveStatus ReceiveLockMessage(int fd, LockMessage& message);

// Zeroes a message's text where no compiler may skip it: typed passwords pass through here.
void WipeLockMessage(LockMessage& message);

}  // namespace quarlo

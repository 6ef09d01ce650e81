/*
 * Sends and receives fixed 64-byte LockMessage records over a SOCK_SEQPACKET socket pair, which
 * keeps message boundaries, so each recv yields one whole record. Received buffers and message
 * text are wiped with explicit_bzero, since key text may carry a password.
 */
#include "platform/posix/LockChannel.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

namespace quarlo {

bool MakeLockChannel(int (&fds)[2]) {
  return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0;
}

bool SendLockMessage(int fd, const LockMessage& message) {
  ssize_t sent = 0;
  do {
    sent = send(fd, &message, sizeof message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  // A partial send counts as a failure.
  return sent == static_cast<ssize_t>(sizeof message);
}

ReceiveStatus ReceiveLockMessage(int fd, LockMessage& message) {
  // One byte more than a record: a longer one arrives truncated and is caught by its size.
  unsigned char buffer[sizeof(LockMessage) + 1];
  ssize_t got = 0;
  do {
    got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveStatus::kNothing
                                                   : ReceiveStatus::kClosed;
  }
  if (got == 0) return ReceiveStatus::kClosed;
  ReceiveStatus status = ReceiveStatus::kMalformed;
  if (got == static_cast<ssize_t>(sizeof message)) {
    std::memcpy(&message, buffer, sizeof message);
    const auto kind = static_cast<std::uint32_t>(message.kind);
    // Valid kinds are exactly the enum's range, 1 through 5; anything else is kMalformed.
    if (kind >= static_cast<std::uint32_t>(LockMessageKind::kMotion) &&
        kind <= static_cast<std::uint32_t>(LockMessageKind::kClose)) {
      // Forces termination, so a sender that fills all 44 bytes cannot leave the text
      // unterminated.
      message.text.back() = '\0';
      status = ReceiveStatus::kMessage;
    }
  }
  // Runs on every path that read bytes, malformed or not.
  explicit_bzero(buffer, sizeof buffer);
  return status;
}

void WipeLockMessage(LockMessage& message) {
  explicit_bzero(message.text.data(), message.text.size());
}

}  // namespace quarlo

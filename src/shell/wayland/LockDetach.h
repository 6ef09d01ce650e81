// Returning to the caller once the screen is covered, for `swayidle before-sleep`, which waits
// for its command: with $QUARLO_DETACH=1 the run goes on in a child process and the process that
// was started ends as soon as the child holds the lock (or shows the juggle).
#pragma once

namespace quarlo {

class LockDetach {
 public:
  // Forks when $QUARLO_DETACH is "1"; otherwise does nothing.
  LockDetach();
  ~LockDetach();
  LockDetach(const LockDetach&) = delete;
  LockDetach& operator=(const LockDetach&) = delete;

  // True in the process that waits.
  [[nodiscard]] bool Parent() const { return m_child > 0; }
  // In the waiting process: 0 once the child has covered the screen, else the child's exit code.
  [[nodiscard]] int Wait();
  // In the running process: the screen is covered; tells the waiting process, once.
  static void Covered();

 private:
  int m_child = 0;
  int m_read_fd = -1;
};

}  // namespace quarlo

#include "shell/wayland/LockDetach.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarlo {
namespace {

// The child's end of the pipe, until it has told.
int g_covered_fd = -1;

}  // namespace

LockDetach::LockDetach() {
  const char* detach = std::getenv("QUARLO_DETACH");
  if (detach == nullptr || std::strcmp(detach, "1") != 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (child == 0) {
    close(fds[0]);
    g_covered_fd = fds[1];
    setsid();  // the caller's session and terminal may go
    return;
  }
  close(fds[1]);
  m_child = child;
  m_read_fd = fds[0];
}

LockDetach::~LockDetach() {
  if (m_read_fd >= 0) close(m_read_fd);
}

int LockDetach::Wait() {
  char told = 0;
  ssize_t got = 0;
  do {
    got = read(m_read_fd, &told, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) return 0;
  // The child ended before covering anything: its exit code is the run's.
  int status = 0;
  if (waitpid(m_child, &status, 0) != m_child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void LockDetach::Covered() {
  if (g_covered_fd < 0) return;
  const char covered = 'L';
  (void)!write(g_covered_fd, &covered, 1);
  close(g_covered_fd);
  g_covered_fd = -1;
}

}  // namespace quarlo

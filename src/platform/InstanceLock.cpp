#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace quarlo {

std::filesystem::path InstanceLockFile(const char* runtime_directory,
                                       const std::filesystem::path& temp_directory) {
  if (runtime_directory != nullptr && *runtime_directory == '/') {
    std::error_code error;
    if (std::filesystem::is_directory(runtime_directory, error)) {
      return std::filesystem::path(runtime_directory) / "QuarloSemaphore";
    }
  }
  return temp_directory / ("QuarloSemaphore-" + std::to_string(::geteuid()));
}

std::filesystem::path InstanceLockFile() {
  // A fixed /tmp rather than $TMPDIR: two instances must agree on the file.
  return InstanceLockFile(std::getenv("XDG_RUNTIME_DIR"));
}

InstanceLock::InstanceLock(std::filesystem::path file) : m_file(std::move(file)) {}

InstanceLock::~InstanceLock() { Close(); }

LockResult InstanceLock::Acquire() {
  if (m_fd >= 0) return LockResult::Acquired;
  // In a shared temp folder another user may have put a symlink or a FIFO under our name:
  // O_NOFOLLOW and O_NONBLOCK keep open from following or hanging, and fstat refuses anything but
  // our own regular file.
  const int fd =
      ::open(m_file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return LockResult::Unavailable;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    return LockResult::Unavailable;
  }
  int status = 0;
  do {
    status = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status == 0) {
    m_fd = fd;
    return LockResult::Acquired;
  }
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? LockResult::AlreadyRunning : LockResult::Unavailable;
}

void InstanceLock::Close() {
  if (m_fd < 0) return;
  ::close(m_fd);  // closing the only descriptor releases the flock
  m_fd = -1;
}

}  // namespace quarlo

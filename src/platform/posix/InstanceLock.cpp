#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace quarlo {

std::string DisplaySuffix(const char* display) {
  if (display == nullptr || *display == '\0') return {};
  std::string name = display;
  if (const auto colon = name.rfind(':'); colon != std::string::npos) {
    std::string host = name.substr(0, colon);
    std::string number = name.substr(colon + 1);
    // The screen does not matter: one saver covers every screen of its display.
    number = number.substr(0, number.find('.'));
    if (host == "unix") host.clear();
    name = host + ":" + number;
  }
  std::replace(name.begin(), name.end(), '/', '_');
  return "-" + name;
}

std::filesystem::path InstanceLockFile(const char* runtime_directory, const char* display,
                                       const std::filesystem::path& temp_directory,
                                       const std::string& name) {
  const std::string suffix = DisplaySuffix(display);
  if (runtime_directory != nullptr && *runtime_directory == '/') {
    std::error_code error;
    if (std::filesystem::is_directory(runtime_directory, error)) {
      return std::filesystem::path(runtime_directory) / (name + suffix);
    }
  }
  return temp_directory / (name + "-" + std::to_string(::geteuid()) + suffix);
}

std::filesystem::path InstanceLockFile() {
  // A fixed /tmp rather than $TMPDIR: two instances must agree on the file.
  return InstanceLockFile(std::getenv("XDG_RUNTIME_DIR"), std::getenv("DISPLAY"));
}

std::filesystem::path ScreenLockFile() {
  return InstanceLockFile(std::getenv("XDG_RUNTIME_DIR"), std::getenv("DISPLAY"), "/tmp",
                          "QuarloLock");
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

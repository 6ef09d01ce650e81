#include "platform/posix/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace quarlo {
namespace {

constexpr mode_t kNewFileMode = 0600;

bool ReadAll(PosixFileSystem& file_system, int fd, std::string& bytes, std::size_t max_size) {
  std::array<char, 65536> buffer{};
  bytes.clear();
  for (;;) {
    const ssize_t count = file_system.Read(fd, buffer.data(), buffer.size());
    if (count == 0) return true;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
    if (bytes.size() > max_size) return false;
  }
}

bool WriteAll(PosixFileSystem& file_system, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = file_system.Write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// The mode of the file being replaced, or the one for a new file.
mode_t ModeToKeep(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 0777;
  return kNewFileMode;
}

// Where a write lands: the file a symbolic link leads to, so that a settings file linked from
// elsewhere (a dotfiles folder) stays a link. Relative links count from their own folder.
std::filesystem::path ThroughLinks(std::filesystem::path path) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Makes the rename durable. The new file is already in place, so a failure here is not reported.
void SyncDirectory(PosixFileSystem& file_system, const std::filesystem::path& path) {
  const std::filesystem::path directory = path.parent_path();
  const int fd = file_system.Open(directory.empty() ? "." : directory.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  file_system.Fsync(fd);
  file_system.Close(fd);
}

}  // namespace

IniFileSystem::ReadResult PosixFileSystem::ReadFile(const std::filesystem::path& path,
                                                    std::string& bytes) {
  return ReadFile(path, bytes, std::numeric_limits<std::size_t>::max());
}

IniFileSystem::ReadResult PosixFileSystem::ReadFile(const std::filesystem::path& path,
                                                    std::string& bytes, std::size_t max_size) {
  // O_NONBLOCK: a FIFO in the file's place must not hang the saver; it fails the check below.
  const int fd = Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat status {};
  const bool read =
      Fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ReadAll(*this, fd, bytes, max_size);
  Close(fd);
  return read ? ReadResult::kRead : ReadResult::kFailed;
}

bool PosixFileSystem::ReplaceFile(const std::filesystem::path& link_or_file,
                                  std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path = ThroughLinks(link_or_file);
  const mode_t mode = ModeToKeep(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd = Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  // Fchmod because the umask may have narrowed the old file's mode at creation.
  bool written = Fchmod(fd, mode) == 0 && WriteAll(*this, fd, bytes) && Fsync(fd) == 0;
  written = Close(fd) == 0 && written;
  if (!written || Rename(temp.c_str(), path.c_str()) != 0) {
    Unlink(temp.c_str());
    return false;
  }
  SyncDirectory(*this, path);
  return true;
}

int PosixFileSystem::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
  return ::read(fd, buffer, count);
}
ssize_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  return ::write(fd, buffer, count);
}
int PosixFileSystem::Fstat(int fd, struct stat* status) { return ::fstat(fd, status); }
int PosixFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int PosixFileSystem::Fsync(int fd) { return ::fsync(fd); }
int PosixFileSystem::Close(int fd) { return ::close(fd); }
int PosixFileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int PosixFileSystem::Unlink(const char* path) { return ::unlink(path); }

PosixFileSystem& DefaultPosixFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

IniFileSystem& DefaultIniFileSystem() { return DefaultPosixFileSystem(); }

}  // namespace quarlo
